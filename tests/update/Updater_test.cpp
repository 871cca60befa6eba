// The update client against a local update server: what it downloads, how it
// replaces files, and which list entries and downloads it refuses.
#include "update/Updater.h"

#include "../support/UpdateTestServer.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "update/MD5.h"

#include "platform/Clock.h"
#include "tests/support/Scratch.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

// Fixture giving each test a scratch root holding an installation folder app and a server folder
// srv, with the debug log captured in log.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLog(&log);
        root = ScratchDir();
        // app ends in '/' because put and the assertions append relative paths to it directly, and
        // CreateList is given app.size() as the length of the prefix to strip.
        app = root + "/app/";
        srv = root + "/srv";
        CreateDir(app, true);
        CreateDir(srv, true);
    }
    void TearDown() override { SetCurrentLog(nullptr); }

    // Writes bytes at a path relative to the installation, creating its parent folders, then sets
    // the mode with chmod so the umask cannot change it.
    void put(const std::string& path, const std::string& bytes, mode_t mode = 0644)
    {
        const std::string full = app + path;
        CreateDir(ExtractDir(full), true);
        std::ofstream(full, std::ios::binary) << bytes;
        chmod(full.c_str(), mode);
    }
    std::string text(const std::string& path) const
    {
        // Reads the whole file through rdbuf; a missing file gives an empty string.
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static mode_t modeOf(const std::string& path)
    {
        struct stat st {};
        // Only the permission bits are returned; 0 means stat failed, so a missing file never
        // matches an expected mode.
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    // The client for the installation, asking base directly (no proxy) with
    // short limits: a transfer that stalls (below 1 byte a second) for a
    // second ends.
    static TUpdateLimits shortLimits()
    {
        // The other fields keep their defaults; later tests check the real maxFileBytes,
        // slowBytes, slowSeconds and totalMs defaults.
        TUpdateLimits limits;
        limits.connectMs = 2000;
        limits.slowBytes = 1;
        limits.slowSeconds = 1;
        return limits;
    }
    std::unique_ptr<TUpdater> client(const std::string& base, TProxyPtr proxy = TProxy::Create("", "", 0, "", ""),
                                     const TUpdateLimits& limits = shortLimits())
    {
        // Arguments: the server base address, the server's subfolder, the program name, the proxy
        // and the installation folder. Create may return null, so limits are set only on a real
        // object.
        auto u = TUpdater::Create(base, "updater/", "quorvex", std::move(proxy), app);
        if (u) u->setLimits(limits);
        return u;
    }
    static std::vector<std::string> paths(const std::vector<TFilePtr>& list)
    {
        std::vector<std::string> out;
        for (const auto& f : list) out.push_back(f->_path);
        return out;
    }
    // The POST bodies of the file downloads the server received.
    std::vector<std::string> downloads(const TUpdateTestServer& server) const
    {
        std::vector<std::string> out;
        // Only POSTs are kept: the list fetch is a GET to getdb.php, while each file download is a
        // POST to getfile.php.
        for (const auto& r : server.Requests())
            if (r.method == "POST") out.push_back(r.body);
        return out;
    }
    std::vector<std::string> filesEndingTmp(const std::string& folder) const
    {
        std::vector<std::string> out;
        for (const auto& name : ListDir(folder)) {
            // Names longer than the four characters of ".tmp" that end in it; subfolders are
            // searched recursively, so a leftover download file anywhere in the installation shows
            // up.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) out.push_back(name);
            if (DirExists(folder + "/" + name)) {
                auto sub = filesEndingTmp(folder + "/" + name);
                out.insert(out.end(), sub.begin(), sub.end());
            }
        }
        return out;
    }

    TLog log;
    std::string root, app, srv;
};

} // namespace

TEST(UpdaterList, PathsThatLeaveTheInstallationAreRefused)
{
    // Spaces, '&', '%', a leading dot and a .tmp ending are all accepted; ListPathProblem judges
    // only the shape of the path.
    for (const std::string ok : {"a", "data/file.txt", "a b/c&d%.txt", ".hidden", "x.tmp"})
        EXPECT_EQ(TUpdater::ListPathProblem(ok), "") << ok;
    // Refused: empty, absolute, any ".." or "." component, a backslash, an empty component (double
    // or trailing slash), the root alone, and an embedded NUL, built with an explicit length
    // because a literal would stop at it.
    const std::string refused[] = {"",       "/etc/x", "../x", "a/../../x", "..",     "a\\b",
                                   "a//b",   "a/",     "./a",  "a/.",       "/",      std::string("a\0b", 3)};
    for (const auto& bad : refused) EXPECT_NE(TUpdater::ListPathProblem(bad), "") << bad;
}

TEST(UpdaterList, LinesSplitAtOneBarAndLoseTheirCR)
{
    // Only lines with exactly one bar become entries, so "b|c|d", "no bar" and "" are dropped and
    // the trailing CR is removed. "|" still gives an entry with empty path and hash, which
    // ListPathProblem refuses later.
    auto list = TFile::ListFromArray({"a.txt|0123", "b|c|d", "no bar", "", "sub/c.txt|4567\r", "|"});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->_path, "a.txt");
    EXPECT_EQ(list[0]->_hash, "0123");
    EXPECT_EQ(list[1]->_path, "sub/c.txt");
    EXPECT_EQ(list[1]->_hash, "4567");
    EXPECT_EQ(list[2]->_path, "");
}

TEST_F(UpdaterTest, TheLocalListHoldsRegularFilesOnly)
{
    put("quorvex", "main");
    put(".hidden", "h");
    put("sub/b.txt", "b");
    put("sub/.git/c", "c");
    const std::string outside = root + "/outside";
    CreateDir(outside, true);
    std::ofstream(outside + "/o.txt") << "o";
    // A link to a folder outside the installation, a link to a file inside it, a link to itself,
    // and a FIFO: only the link to the regular file may be listed.
    ASSERT_EQ(symlink(outside.c_str(), (app + "linked").c_str()), 0);
    ASSERT_EQ(symlink((app + "quorvex").c_str(), (app + "alias").c_str()), 0);
    ASSERT_EQ(symlink((app + "loop").c_str(), (app + "loop").c_str()), 0);
    ASSERT_EQ(mkfifo((app + "fifo").c_str(), 0600), 0);

    std::vector<TFilePtr> list;
    // Walks the installation and strips the first app.size() characters of each path, so entries
    // are relative.
    TFile::CreateList(app, app.size(), list);
    // The dot file and the dot folder are skipped; the folder link, the looping link and the FIFO
    // are left out; alias is listed with the digest of the file it points to.
    EXPECT_EQ(paths(list), (std::vector<std::string>{"alias", "quorvex", "sub/b.txt"}));
    EXPECT_EQ(list[1]->_hash, MD5Hex("main"));
    EXPECT_EQ(list[0]->_hash, MD5Hex("main"));
}

TEST_F(UpdaterTest, AnUpToDateInstallationDownloadsNothing)
{
    put("quorvex", "program", 0755);
    put("help/index.html", "<p>help</p>");
    TUpdateTestServer server;
    // The server's list is built from these files, so every digest matches and no file is fetched.
    ASSERT_TRUE(server.Start({.files = {{"quorvex", "program"}, {"help/index.html", "<p>help</p>"}}}, srv));
    auto u = client(server.base());
    ASSERT_TRUE(u);
    const TUpdateResult r = u->GetUpdate();
    EXPECT_TRUE(r.updated.empty());
    EXPECT_TRUE(r.failed.empty());
    EXPECT_TRUE(r.ok()) << r.failure;
    const auto requests = server.Requests();
    // Exactly one request: the GET of the list, with the OS code in the query.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/updater/getdb.php?o=2");
    EXPECT_EQ(requests[0].userAgent, "Rivet");
}

TEST_F(UpdaterTest, ChangedAndNewFilesAreInstalledWithTheirModes)
{
    put("quorvex", "old program", 0755);
    put("cfg.ini", "[General]\r\n", 0600);
    put("data/keep.txt", "same");
    put("mine.txt", "not listed");
    TUpdateTestServer server;
    // Changed, unchanged, new in a new folder, new, and oddly named files; mine.txt is not listed,
    // so the update must leave it alone.
    ASSERT_TRUE(server.Start({.files = {{"quorvex", "#!/bin/sh\nnew program\n"},
                                        {"cfg.ini", "[General]\r\nnew\r\n"},
                                        {"data/keep.txt", "same"},
                                        {"help/sub/new.txt", "new in a new folder"},
                                        {"update", "new updater"},
                                        {"a b&c%+.txt", "odd name"}}},
                             srv));
    auto u = client(server.base());
    ASSERT_TRUE(u);
    const TUpdateResult r = u->GetUpdate();
    // Entries come in the server's order, and data/keep.txt is absent because its digest already
    // matches.
    EXPECT_EQ(paths(r.updated),
              (std::vector<std::string>{"quorvex", "cfg.ini", "help/sub/new.txt", "update", "a b&c%+.txt"}));
    EXPECT_TRUE(r.failed.empty());
    EXPECT_TRUE(r.ok()) << r.failure;

    EXPECT_EQ(text(app + "quorvex"), "#!/bin/sh\nnew program\n");
    EXPECT_EQ(text(app + "help/sub/new.txt"), "new in a new folder");
    EXPECT_EQ(text(app + "a b&c%+.txt"), "odd name");
    EXPECT_EQ(text(app + "mine.txt"), "not listed");
    // The mode of the replaced file stays; a new program is executable.
    EXPECT_EQ(modeOf(app + "quorvex"), 0755u);
    EXPECT_EQ(modeOf(app + "cfg.ini"), 0600u);
    EXPECT_EQ(modeOf(app + "update"), 0755u);
    EXPECT_EQ(modeOf(app + "help/sub/new.txt"), 0644u);
    // Downloads go through temporary .tmp files; none may remain after the run.
    EXPECT_TRUE(filesEndingTmp(app).empty());
    // The paths travel form-escaped; plain names as they stand.
    EXPECT_EQ(downloads(server), (std::vector<std::string>{"d=quorvex&o=2", "d=cfg.ini&o=2", "d=help/sub/new.txt&o=2",
                                                           "d=update&o=2", "d=a%20b%26c%25%2B.txt&o=2"}));
    for (const auto& req : server.Requests())
        if (req.method == "POST") {
            EXPECT_EQ(req.target, "/updater/getfile.php");
            EXPECT_EQ(req.contentType, "application/x-www-form-urlencoded");
            EXPECT_EQ(req.userAgent, "Rivet");
        }
}

TEST_F(UpdaterTest, AListWithCRLFLinesIsReadLikeOneWithLF)
{
    put("same.txt", "same");
    put("changed.txt", "old");
    TUpdateTestServer server;
    // Written by hand so every line ends in CRLF; same.txt matches its digest, so only changed.txt
    // is fetched.
    const std::string list = "same.txt|" + MD5Hex("same") + "\r\nchanged.txt|" + MD5Hex("new") + "\r\n";
    ASSERT_TRUE(server.Start({.files = {{"same.txt", "same"}, {"changed.txt", "new"}}, .list = list}, srv));
    const TUpdateResult r = client(server.base())->GetUpdate();
    EXPECT_EQ(paths(r.updated), std::vector<std::string>{"changed.txt"});
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(text(app + "changed.txt"), "new");
    EXPECT_EQ(downloads(server), std::vector<std::string>{"d=changed.txt&o=2"});
}

TEST_F(UpdaterTest, HostileListEntriesAreRefusedAndNeverFetched)
{
    const std::string outside = root + "/outside";
    CreateDir(outside, true);
    // A link inside the installation that points outside it: writing linked/x.txt would create a
    // file in outside.
    ASSERT_EQ(symlink(outside.c_str(), (app + "linked").c_str()), 0);
    const std::string evil = MD5Hex("evil");
    // Seven entries: a parent escape, an absolute path, a backslash, a double slash, a path
    // through the linked folder, one good entry, and one with a malformed digest. Six are refused.
    const std::string list = "../escape.txt|" + evil + "\n" + outside + "/abs.txt|" + evil + "\nsub\\x.txt|" + evil +
                             "\nsub//x.txt|" + evil + "\nlinked/x.txt|" + evil + "\nok/fine.txt|" + MD5Hex("fine") +
                             "\nbad-digest.txt|xyz\n";
    TUpdateTestServer server;
    ASSERT_TRUE(server.Start({.files = {{"ok/fine.txt", "fine"}}, .list = list}, srv));
    const TUpdateResult r = client(server.base())->GetUpdate();
    EXPECT_EQ(paths(r.updated), std::vector<std::string>{"ok/fine.txt"});
    // Each refused entry is counted as failed, and none of them was requested from the server.
    EXPECT_EQ(r.failed.size(), 6u);
    EXPECT_EQ(downloads(server), std::vector<std::string>{"d=ok/fine.txt&o=2"});
    EXPECT_FALSE(FileExists(root + "/escape.txt"));
    EXPECT_TRUE(ListDir(outside).empty());
    // Not even the folder of a refused entry is created.
    EXPECT_FALSE(DirExists(app + "sub"));
    EXPECT_NE(log.debugData.find("Refused list entry '../escape.txt'"), std::string::npos);
}

TEST_F(UpdaterTest, ADownloadThatIsNotTheListedFileKeepsTheOldOne)
{
    // A wrong file, an error page and a download cut short.
    put("wrong.txt", "old wrong", 0755);
    put("missing.txt", "old missing");
    put("cut.txt", "old cut");
    // missing.txt is listed but the server has no file for it.
    const std::string list = "wrong.txt|" + MD5Hex("right") + "\nmissing.txt|" + MD5Hex("gone") + "\ncut.txt|" +
                             MD5Hex("cut content") + "\n";
    TUpdateTestServer server;
    // .serve sends different bytes for wrong.txt, so its digest no longer matches; .truncate cuts
    // cut.txt short; missing.txt has no file on the server.
    ASSERT_TRUE(server.Start({.files = {{"wrong.txt", "right"}, {"cut.txt", "cut content"}},
                              .list = list,
                              .serve = {{"wrong.txt", "tampered"}},
                              .truncate = {"cut.txt"}},
                             srv));
    const TUpdateResult r = client(server.base())->GetUpdate();
    EXPECT_TRUE(r.updated.empty());
    EXPECT_EQ(paths(r.failed), (std::vector<std::string>{"wrong.txt", "missing.txt", "cut.txt"}));
    // The failure counts failed entries out of listed files: here all 3.
    EXPECT_EQ(r.failure, "3 of 3 listed files could not be updated");
    EXPECT_EQ(text(app + "wrong.txt"), "old wrong");
    // A refused download leaves the old file's mode as well as its bytes.
    EXPECT_EQ(modeOf(app + "wrong.txt"), 0755u);
    EXPECT_EQ(text(app + "missing.txt"), "old missing");
    EXPECT_EQ(text(app + "cut.txt"), "old cut");
    EXPECT_TRUE(filesEndingTmp(app).empty());
}

TEST_F(UpdaterTest, AServerThatNeverAnswersEndsTheRunWithNothingDone)
{
    put("a.txt", "a");
    TUpdateTestServer server;
    ASSERT_TRUE(server.Start({.hang = true}, srv));
    auto u = client(server.base());
    std::vector<double> fractions;
    // With no list there is no entry to name, so the callback gets a null entry.
    u->setCompareProgressCallback([&](const TFile* e, double f) {
        EXPECT_EQ(e, nullptr);
        fractions.push_back(f);
    });
    const TUpdateResult r = u->GetUpdate();
    EXPECT_TRUE(r.updated.empty());
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(r.failure, "no answer from the update server");
    // An empty list reports completion as "not a number".
    ASSERT_EQ(fractions.size(), 1u);
    // The share done is 0 of 0 entries, so it is NaN.
    EXPECT_TRUE(std::isnan(fractions[0]));
    EXPECT_EQ(text(app + "a.txt"), "a");
}

TEST_F(UpdaterTest, ADownloadThatStallsFails)
{
    put("a.txt", "old");
    TUpdateTestServer server;
    // hangFiles: the list is served but no file download sends anything; the 1 s stall limit of
    // shortLimits ends it.
    ASSERT_TRUE(server.Start({.files = {{"a.txt", "new"}}, .hangFiles = true}, srv));
    const TUpdateResult r = client(server.base())->GetUpdate();
    EXPECT_EQ(paths(r.failed), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(text(app + "a.txt"), "old");
    EXPECT_TRUE(filesEndingTmp(app).empty());
}

TEST_F(UpdaterTest, ProgressNamesEachEntryWithTheShareDone)
{
    TUpdateTestServer server;
    ASSERT_TRUE(server.Start({.files = {{"a.txt", "a"}, {"b.txt", "b"}}}, srv));
    auto u = client(server.base());
    std::vector<std::pair<std::string, double>> calls;
    u->setCompareProgressCallback(
        [&](const TFile* e, double f) { calls.emplace_back(e ? e->_path : "(end)", f); });
    u->GetUpdate();
    // Called before each entry with the share done so far (0 of 2, then 1 of 2), then once with a
    // null entry and 1.0.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, double>>{{"a.txt", 0.0}, {"b.txt", 0.5}, {"(end)", 1.0}}));
}

TEST_F(UpdaterTest, ThroughAProxyWithCredentials)
{
    put("a.txt", "old");
    TUpdateTestServer server, proxy;
    ASSERT_TRUE(server.Start({.files = {{"a.txt", "new"}}}, srv));
    // The password itself holds a colon; the client's header must still match the pair the proxy
    // expects.
    ASSERT_TRUE(proxy.StartProxy(srv, "user:se:cret"));
    // The port is the leading number of its text.
    auto u = client(server.base(), TProxy::Create("127.0.0.1", std::to_string(proxy.port()) + "x", 0, "user", "se:cret"));
    const TUpdateResult r = u->GetUpdate();
    EXPECT_EQ(paths(r.updated), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(text(app + "a.txt"), "new");
    const auto via = proxy.Requests();
    ASSERT_EQ(via.size(), 2u);
    // Through a proxy both targets are absolute addresses on the server.
    EXPECT_EQ(via[0].target, server.base() + "updater/getdb.php?o=2");
    EXPECT_EQ(via[1].target, server.base() + "updater/getfile.php");
    for (const auto& req : via) EXPECT_EQ(req.proxyAuthorization, "Basic dXNlcjpzZTpjcmV0");
    // The proxy forwards both requests to the server.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(UpdaterTest, AProxyNameWithoutPasswordSendsNoCredentials)
{
    put("a.txt", "old");
    TUpdateTestServer server, proxy;
    ASSERT_TRUE(server.Start({.files = {{"a.txt", "new"}}}, srv));
    ASSERT_TRUE(proxy.StartProxy(srv, "user:secret"));
    auto u = client(server.base(), TProxy::Create("127.0.0.1", std::to_string(proxy.port()), 0, "user", ""));
    const TUpdateResult r = u->GetUpdate();
    // The proxy refuses; its answer is no list.
    EXPECT_TRUE(r.updated.empty());
    EXPECT_TRUE(r.failed.empty());
    // The proxy's refusal comes back as the list answer and is not a list, so nothing is fetched
    // and nothing reaches the server.
    EXPECT_EQ(r.failure, "the server's answer is no file list");
    const auto via = proxy.Requests();
    ASSERT_EQ(via.size(), 1u);
    EXPECT_EQ(via[0].proxyAuthorization, "");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(text(app + "a.txt"), "old");
}

TEST_F(UpdaterTest, AnEmptyProxyHostGoesDirectlyWhateverTheEnvironmentSays)
{
    put("a.txt", "old");
    TUpdateTestServer server, proxy;
    ASSERT_TRUE(server.Start({.files = {{"a.txt", "new"}}}, srv));
    ASSERT_TRUE(proxy.StartProxy(srv));
    // http_proxy points at the local proxy; because the TProxy host is empty, the client must go
    // directly and ignore both the variable and the port 8080.
    setenv("http_proxy", proxy.base().c_str(), 1);
    const TUpdateResult r = client(server.base(), TProxy::Create("", "8080", 0, "", ""))->GetUpdate();
    unsetenv("http_proxy");
    EXPECT_EQ(paths(r.updated), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(proxy.Requests().empty());
}

// A run without a usable list fails as a whole and says why; nothing is fetched.
TEST_F(UpdaterTest, WithoutAUsableListTheRunFails)
{
    put("a.txt", "a");
    const struct {
        const char* what;
        // A case without a list text starts no server; the client then asks the loopback address
        // on port 1, where nothing answers.
        std::optional<std::string> list;   // nullopt: no server at all
        const char* failure;
    } cases[] = {
        {"unreachable", std::nullopt, "no answer from the update server"},
        {"an error page", "<html><head><title>500</title></head>\n<body>Internal error</body></html>\n",
         "the server's answer is no file list"},
        {"an empty list", "", "the file list is empty"},
        {"blank lines", "\r\n\n \n", "the file list is empty"},
        {"lines that are no entries", "a.txt\nb.txt|c|d\n", "the server's answer is no file list"},
    };
    for (const auto& c : cases) {
        std::string base = "http://127.0.0.1:1/";
        TUpdateTestServer server;
        if (c.list) {
            // srv is emptied for each case, so a list written for an earlier case cannot remain.
            DeleteDir(srv, true);
            CreateDir(srv, true);
            ASSERT_TRUE(server.Start({.files = {{"a.txt", "new"}}, .list = *c.list}, srv)) << c.what;
            base = server.base();
        }
        const TUpdateResult r = client(base)->GetUpdate();
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.failure, c.failure) << c.what;
        EXPECT_TRUE(r.updated.empty() && r.failed.empty()) << c.what;
        EXPECT_EQ(downloads(server).size(), 0u) << c.what;
        EXPECT_EQ(text(app + "a.txt"), "a") << c.what;
    }
}

// A download larger than the limit is refused, whether its length is
// announced or it streams without end; the old file stays, no temporary file.
TEST_F(UpdaterTest, ADownloadLargerThanTheLimitIsRefused)
{
    put("big.txt", "old big");
    put("endless.txt", "old endless");
    put("small.txt", "old small");
    // 5000 bytes against a limit of 1000; endless.txt streams without end, so the limit must also
    // hold when no length is announced.
    const std::string big(5000, 'b');
    TUpdateTestServer server;
    ASSERT_TRUE(server.Start({.files = {{"big.txt", big}, {"endless.txt", "never"}, {"small.txt", "small"}},
                              .endless = {"endless.txt"}},
                             srv));
    TUpdateLimits limits = shortLimits();
    limits.maxFileBytes = 1000;
    const TUpdateResult r = client(server.base(), TProxy::Create("", "", 0, "", ""), limits)->GetUpdate();
    EXPECT_EQ(paths(r.failed), (std::vector<std::string>{"big.txt", "endless.txt"}));
    EXPECT_EQ(paths(r.updated), std::vector<std::string>{"small.txt"});
    EXPECT_EQ(r.failure, "2 of 3 listed files could not be updated");
    EXPECT_EQ(text(app + "big.txt"), "old big");
    EXPECT_EQ(text(app + "endless.txt"), "old endless");
    EXPECT_TRUE(filesEndingTmp(app).empty());
    // The marker naming the temporary file is gone too.
    EXPECT_FALSE(FileExists(app + TUpdater::kPartialName));
    EXPECT_NE(log.debugData.find("Download of 'big.txt' failed: larger than 1000 bytes"), std::string::npos);
    EXPECT_NE(log.debugData.find("Download of 'endless.txt' failed: larger than 1000 bytes"), std::string::npos);
    // The real limit.
    EXPECT_EQ(TUpdateLimits().maxFileBytes, int64_t(512) << 20);
}

// A server that sends 2 bytes a second: below the speed limit the transfer
// is given up after the limit's time, the list as well as a file.
TEST_F(UpdaterTest, ATransferSlowerThanTheLimitIsGivenUp)
{
    put("a.txt", "old");
    TUpdateLimits limits = shortLimits();
    // 1024 bytes a second over 2 s; the server drips 2 bytes a second, so 200 bytes would
    // otherwise take about 100 s.
    limits.slowBytes = 1024;
    limits.slowSeconds = 2;
    for (const bool slowList : {false, true}) {
        DeleteDir(srv, true);
        CreateDir(srv, true);
        TUpdateTestServer server;
        // dripList also drips the list, so the list fetch is given up, which the client reports as
        // no answer.
        ASSERT_TRUE(server.Start({.files = {{"a.txt", std::string(200, 'n')}}, .drip = {"a.txt"}, .dripList = slowList},
                                 srv));
        const int64_t started = MilliSecs();
        const TUpdateResult r = client(server.base(), TProxy::Create("", "", 0, "", ""), limits)->GetUpdate();
        const int64_t took = MilliSecs() - started;
        // At least 1.5 s shows the client waited out the slow window instead of failing at once;
        // under 8 s shows it then gave up.
        EXPECT_GE(took, 1500) << slowList;
        EXPECT_LT(took, 8000) << slowList;
        EXPECT_FALSE(r.ok()) << slowList;
        if (slowList) {
            EXPECT_EQ(r.failure, "no answer from the update server");
            EXPECT_TRUE(downloads(server).empty());
        } else {
            EXPECT_EQ(paths(r.failed), std::vector<std::string>{"a.txt"});
        }
        EXPECT_EQ(text(app + "a.txt"), "old");
        EXPECT_TRUE(filesEndingTmp(app).empty());
    }
    const TUpdateLimits real;
    EXPECT_EQ(real.slowBytes, 1024);
    EXPECT_EQ(real.slowSeconds, 30);
}

// The whole run has a time limit: a transfer fast enough for the speed limit
// but endless in effect is cut at the run's end, and the entries not handled
// yet fail without a request.
TEST_F(UpdaterTest, TheRunGivesUpAtItsTimeLimit)
{
    put("a.txt", "old a");
    put("b.txt", "old b");
    TUpdateTestServer server;
    ASSERT_TRUE(server.Start({.files = {{"a.txt", std::string(400, 'a')}, {"b.txt", std::string(400, 'b')}},
                              .drip = {"a.txt", "b.txt"}},
                             srv));
    TUpdateLimits limits = shortLimits();
    limits.slowSeconds = 5;   // 2 bytes a second pass
    // 2.5 s for the whole run; each 400-byte file at 2 bytes a second would take 200 s.
    limits.totalMs = 2500;
    const int64_t started = MilliSecs();
    const TUpdateResult r = client(server.base(), TProxy::Create("", "", 0, "", ""), limits)->GetUpdate();
    const int64_t took = MilliSecs() - started;
    EXPECT_GE(took, 2400);
    EXPECT_LT(took, 6000);
    EXPECT_EQ(r.failure, "gave up after 2.5 s");
    // b.txt fails without any request: only a.txt's download was asked for.
    EXPECT_EQ(paths(r.failed), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(downloads(server), std::vector<std::string>{"d=a.txt&o=2"});
    EXPECT_EQ(text(app + "a.txt"), "old a");
    EXPECT_TRUE(filesEndingTmp(app).empty());
    EXPECT_EQ(TUpdateLimits().totalMs, 30 * 60 * 1000);
}

// While a file downloads, .update.partial names its temporary file: an
// updater killed then leaves it for the next one, which removes it.
TEST_F(UpdaterTest, ATemporaryFileLeftBehindIsRemovedByTheNextUpdater)
{
    put("sub/a.txt", "old");
    TUpdateTestServer server;
    // The dripped download lasts long enough for the progress callback to look at the files while
    // it runs.
    ASSERT_TRUE(server.Start({.files = {{"sub/a.txt", "new content"}}, .drip = {"sub/a.txt"}}, srv));
    TUpdateLimits limits = shortLimits();
    limits.slowSeconds = 5;
    auto u = client(server.base(), TProxy::Create("", "", 0, "", ""), limits);
    std::string named;
    bool tmpSeen = false;
    // At the first call with more than 0 in its second argument, it reads the marker file and
    // checks that the temporary file exists. Returning 0 lets the run succeed.
    u->setInetProgressCallback([&](double, double now, double, double) {
        if (now > 0 && named.empty()) {
            named = text(app + TUpdater::kPartialName);
            tmpSeen = FileExists(app + "sub/a.txt.tmp");
        }
        return 0;
    });
    const TUpdateResult r = u->GetUpdate();
    EXPECT_TRUE(r.ok()) << r.failure;
    // The marker holds the temporary file's path relative to the installation, followed by a
    // newline.
    EXPECT_EQ(named, "sub/a.txt.tmp\n");
    EXPECT_TRUE(tmpSeen);
    // After a successful download the marker is removed.
    EXPECT_FALSE(FileExists(app + TUpdater::kPartialName));

    // What a killed updater leaves; only a temporary file of the installation goes.
    const struct {
        std::string named, file;
        bool removed;
    } cases[] = {
        {"sub/a.txt.tmp", "sub/a.txt.tmp", true},
        {"sub/a.txt", "sub/a.txt", false},
        {"../outside.tmp", "../outside.tmp", false},
        {"sub/../sub/a.txt.tmp", "sub/a.txt.tmp", false},
    };
    for (const auto& c : cases) {
        put(c.file, "partial");
        std::ofstream(app + TUpdater::kPartialName) << c.named << "\n";
        auto next = client(server.base());
        // removeLeftovers returns how many files it removed: 1 or 0 here.
        EXPECT_EQ(next->removeLeftovers(), c.removed ? 1 : 0) << c.named;
        EXPECT_EQ(FileExists(app + c.file), !c.removed) << c.named;
        EXPECT_FALSE(FileExists(app + TUpdater::kPartialName)) << c.named;
        // Each case's file is deleted, so the next case starts without it.
        DeleteFile(app + c.file);
    }
}

// One updater at a time per installation; its files are no list entries.
TEST_F(UpdaterTest, OneUpdaterAtATime)
{
    bool busy = true;
    // A non-null handle means the lock was taken and busy is false. While it lives, a second
    // attempt returns null with busy true; resetting the first handle releases the lock.
    auto first = TUpdater::LockInstallation(app, busy);
    ASSERT_TRUE(first);
    EXPECT_FALSE(busy);
    auto second = TUpdater::LockInstallation(app, busy);
    EXPECT_FALSE(second);
    EXPECT_TRUE(busy);
    first.reset();
    second = TUpdater::LockInstallation(app, busy);
    EXPECT_TRUE(second);
    EXPECT_FALSE(busy);
    // The lock file and the partial marker are refused as list entries, so no list can overwrite
    // them.
    for (const char* own : {TUpdater::kLockName, TUpdater::kPartialName})
        EXPECT_NE(TUpdater::ListPathProblem(own), "") << own;
}
