// A local update server (or HTTP proxy) for tests: runs
// tests/update/update_server.py on a free loopback port for the lifetime of
// the object and reads back the requests it received.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Passed to posix_spawnp so the server inherits this process's environment.
extern char** environ;

// What the server answers (see update_server.py).
struct TServerConfig {
    std::string version = {};
    std::vector<std::pair<std::string, std::string>> files = {};
    std::optional<std::string> list = {};
    std::map<std::string, std::string> serve = {};
    std::vector<std::string> truncate = {};
    std::vector<std::string> endless = {};
    std::vector<std::string> drip = {};
    // Each field becomes one key of server.json written by Reconfigure; list is written only when
    // set.
    bool hang = false, hangFiles = false, dripList = false;
};

// One request as the server or proxy logged it.
struct TServerRequest {
    // Filled in this order from the tab-separated fields of one log line, with body unescaped.
    std::string method, target, userAgent, proxyAuthorization, contentType, body;
};

// Start or StartProxy launches one child and waits for its port; port, base and Requests are
// meaningful only after that succeeds, and the destructor kills and reaps the child.
class TUpdateTestServer {
public:
    // Starts the update server with its files in dir (created beforehand).
    bool Start(const TServerConfig& c, const std::string& dir)
    {
        dir_ = dir;
        isProxy_ = false;
        // Writes the configuration before launching, so the file is already there when the server
        // first reads it.
        Reconfigure(c);
        return launch({"server", dir + "/server.json", dir + "/server.port"});
    }
    // What the running server answers from the next request on.
    void Reconfigure(const TServerConfig& c)
    {
        const std::string path = dir_ + "/server.json";
        // Written under a .part name and renamed into place, so a running server reading between
        // requests never sees a half-written file.
        std::ofstream f(path + ".part", std::ios::binary);
        f << "{\"version\": " << json(c.version) << ", \"log\": " << json(logPath()) << ", \"files\": {";
        for (size_t i = 0; i < c.files.size(); ++i)
            f << (i ? ", " : "") << json(c.files[i].first) << ": " << json(c.files[i].second);
        f << "}, \"serve\": {";
        // Counts map entries so that every entry but the first is preceded by a comma.
        size_t i = 0;
        for (const auto& [path, content] : c.serve) f << (i++ ? ", " : "") << json(path) << ": " << json(content);
        f << "}, \"truncate\": " << jsonList(c.truncate) << ", \"endless\": " << jsonList(c.endless)
          << ", \"drip\": " << jsonList(c.drip) << ", \"drip_list\": " << (c.dripList ? "true" : "false");
        if (c.list) f << ", \"list\": " << json(*c.list);
        f << ", \"hang\": " << (c.hang ? "true" : "false") << ", \"hang_files\": " << (c.hangFiles ? "true" : "false")
          << "}";
        f.close();
        std::rename((path + ".part").c_str(), path.c_str());
    }
    // Starts an HTTP proxy; with credentials ("user:password") it answers
    // 407 to requests without them.
    bool StartProxy(const std::string& dir, const std::string& credentials = "")
    {
        dir_ = dir;
        isProxy_ = true;
        // The port file and the log path go first and the credentials last, only when given.
        std::vector<std::string> args = {"proxy", dir + "/proxy.port", logPath()};
        if (!credentials.empty()) args.push_back(credentials);
        return launch(args);
    }
    ~TUpdateTestServer()
    {
        if (pid_ > 0) {
            // SIGKILL then waitpid, so no exited child is left unreaped after the test.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::vector<TServerRequest> Requests() const
    {
        std::vector<TServerRequest> out;
        std::ifstream f(logPath(), std::ios::binary);
        std::string line;
        while (std::getline(f, line)) {
            std::vector<std::string> parts;
            std::string part;
            std::istringstream s(line);
            while (std::getline(s, part, '\t')) parts.push_back(part);
            // Short lines get empty trailing fields and any fields past the sixth are dropped.
            parts.resize(6);
            out.push_back({parts[0], parts[1], parts[2], parts[3], parts[4], unescape(parts[5])});
        }
        return out;
    }

private:
    // Depends on isProxy_, so Start and StartProxy set it before anything calls this.
    std::string logPath() const { return dir_ + "/" + (isProxy_ ? "proxy" : "server") + ".log"; }
    static std::string json(const std::string& s)
    {
        std::string out = "\"";
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += char(c);
            } else if (c < 0x20 || c >= 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
        return out + "\"";
    }
    static std::string jsonList(const std::vector<std::string>& items)
    {
        std::string out = "[";
        for (size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + json(items[k]);
        return out + "]";
    }
    static std::string unescape(const std::string& s)
    {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // A backslash that ends the string is kept as it is.
            if (s[i] != '\\' || i + 1 == s.size()) {
                out += s[i];
                continue;
            }
            const char c = s[++i];
            // t, r and n become tab, carriage return and newline; any other escaped character, a
            // backslash included, stands for itself.
            out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        }
        return out;
    }
    bool launch(const std::vector<std::string>& args)
    {
        const std::string portFile = dir_ + (isProxy_ ? "/proxy.port" : "/server.port");
        // Removed first so that a port left by an earlier run is never read as this one's.
        std::remove(portFile.c_str());
        const std::string script = std::string(QV_SOURCE_DIR) + "/tests/update/update_server.py";
        std::vector<std::string> all = {"python3", script};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The p in posix_spawnp makes it search PATH for python3.
        if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
        // Until the server writes its port (it listens by then).
        for (int i = 0; i < 2000; ++i) {
            std::ifstream p(portFile);
            if (p >> port_) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                // The child has already exited and been reaped, so the destructor must not kill or
                // wait on it.
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // On timeout pid_ stays set, so the destructor still kills the child.
        return false;
    }
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool isProxy_ = false;
};
