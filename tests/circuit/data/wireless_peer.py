#!/usr/bin/env python3
"""A wireless peer written from the protocol alone: 8-byte messages, "ston" or
"soff" and the channel as a little-endian int32, no handshake.

  wireless_peer.py client PORT MODE   joins a server of the program (MODE 11, 10
                                      or 01, which the program runs) and checks
                                      what it is told; the program checks what
                                      it was told by this peer
  wireless_peer.py server PORT        acts as the server for a client of the
                                      program
  wireless_peer.py follow PORT SECS   joins a server of the program, sets
                                      channel 3 and prints every message it
                                      gets after the greeting, for SECS seconds

Exits 0 when everything it saw was right; prints what went wrong otherwise.
"""
import socket
import struct
import sys
import time

LIMIT = 20.0   # seconds any wait may take before the peer gives up


def msg(on, ch):
    return (b"ston" if on else b"soff") + struct.pack("<i", ch)


class Peer:
    def __init__(self, sock):
        self.s = sock
        self.s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buf = b""

    def send(self, data):
        self.s.sendall(data)

    def messages(self, wait):
        """Every whole message that arrives within wait seconds."""
        self.s.settimeout(wait)
        try:
            data = self.s.recv(65536)
        except socket.timeout:
            data = b""
        self.buf += data
        out = []
        while len(self.buf) >= 8:
            out.append((self.buf[:4], struct.unpack("<i", self.buf[4:8])[0]))
            self.buf = self.buf[8:]
        return out

    def take(self, count):
        got = []
        end = time.time() + LIMIT
        while len(got) < count and time.time() < end:
            got += self.messages(0.2)
        return got

    def wait_for(self, wanted):
        """Reads until every (tag, channel) in wanted was seen; False on time out."""
        wanted = set(wanted)
        end = time.time() + LIMIT
        while wanted and time.time() < end:
            for m in self.messages(0.2):
                wanted.discard(m)
        return not wanted


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


def check_greeting(got, on):
    if len(got) < 64:
        fail("greeting of %d messages" % len(got))
    for i, (tag, ch) in enumerate(got[:64]):
        if ch != i:
            fail("greeting message %d is for channel %d" % (i, ch))
        expected = b"ston" if i in on else b"soff"
        if tag != expected:
            fail("greeting for channel %d is %r" % (i, tag))
    return got[64:]


def as_client(port, mode):
    peer = Peer(socket.create_connection(("127.0.0.1", port), timeout=LIMIT))
    peer.send(b"".join(msg(False, c) for c in range(64)))
    sends = mode[0] == "1"
    rest = check_greeting(peer.take(64), {7} if sends else set())
    if rest:
        fail("more than the greeting at first: %r" % rest)

    # One message in three pieces, two in one piece, and messages to ignore.
    whole = msg(True, 3)
    for piece in (whole[:3], whole[3:5], whole[5:]):
        peer.send(piece)
        time.sleep(0.05)
    peer.send(msg(True, 11) + msg(True, 12))
    peer.send(msg(True, 99) + msg(True, -1) + b"abcd" + struct.pack("<i", 13))

    if mode == "11":
        if not peer.wait_for({(b"ston", 3), (b"ston", 11), (b"ston", 12)}):
            fail("the server did not echo channels 3, 11 and 12")
    else:
        # Mode 10 takes nothing from clients, mode 01 reports nothing.
        for tag, ch in peer.messages(0.5) + peer.messages(0.5):
            if ch in (3, 11, 12):
                fail("mode %s sent %r for channel %d" % (mode, tag, ch))

    # A flood; its last message must count.
    flood = msg(False, 20) * 50000 + msg(True, 20)
    peer.send(flood)
    if mode == "11" and not peer.wait_for({(b"ston", 20)}):
        fail("the server did not take the flood's last message")
    # Give the program time to read the flood to its end, reading what it
    # sends meanwhile (a close with unread data would reset the connection).
    end = time.time() + 1.0
    while time.time() < end:
        peer.messages(0.1)
    peer.s.close()
    print("ok", flush=True)


def as_server(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    listener.settimeout(LIMIT)
    print("ready", flush=True)
    conn, _ = listener.accept()
    peer = Peer(conn)
    # The program's client sends its channels first: channel 2 is on.
    got = peer.take(64)
    check_greeting(got, {2})
    peer.send(b"".join(msg(c == 4, c) for c in range(64)))
    whole = msg(True, 5)
    peer.send(whole[:6])
    time.sleep(0.1)
    peer.send(whole[6:])
    # The program turns channel 2 off once it saw channel 5.
    if not peer.wait_for({(b"soff", 2)}):
        fail("the client did not report channel 2 going off")
    conn.close()
    listener.close()
    print("ok", flush=True)


def follow(port, seconds):
    peer = Peer(socket.create_connection(("127.0.0.1", port), timeout=LIMIT))
    peer.send(b"".join(msg(False, c) for c in range(64)))
    got = peer.take(64)
    if len(got) < 64:
        fail("greeting of %d messages" % len(got))
    print("greeted", flush=True)
    peer.send(msg(True, 3))
    end = time.time() + seconds
    for tag, ch in got[64:]:
        print("%s %d" % (tag.decode("ascii", "replace"), ch), flush=True)
    while time.time() < end:
        for tag, ch in peer.messages(0.1):
            print("%s %d" % (tag.decode("ascii", "replace"), ch), flush=True)
    peer.s.close()


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "follow":
        follow(int(sys.argv[2]), float(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "client":
        as_client(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "server":
        as_server(int(sys.argv[2]))
    else:
        fail("usage: wireless_peer.py client PORT MODE | server PORT | follow PORT SECS")


if __name__ == "__main__":
    main()
