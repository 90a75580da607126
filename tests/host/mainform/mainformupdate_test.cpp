// The network update on the real main window, with the test conversation module recording the
// events, against the Python peer http_test.sh starts (the update's files lie below its "www"
// folder). After every run: which files were fetched, what the ghost was told, which lists and
// backups exist, and that nothing half-written or unverified lies under a real name.
#include "net/sstpserver.h"

#include "host/mainform/_mainform.h"
#include "host/services/httpfetch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/messagebox.h"
#include "foundation/olvar.h"
#include "host/services/networkupdate.h"
#include "host/modules/tai.h"
#include "host/services/headlinesensing.h"
#include "net/httpdownloader.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/common/win32files.h"
#include "tests/net/httppeer.h"
#include "tests/modules/testmodules.h"

namespace {

using httppeer::ReadFile;
using testing_support::PathExists;

// Parent folders are made first so paths like "g1\\sub\\b.txt" can be written; binary mode keeps
// "\r\n" and "\x01" exactly as given.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Md5(const std::string& bytes)
{
    // Md5OfBlock over the whole string; its results are only compared with each other or with
    // event references, so their format does not matter here.
    return Md5OfBlock(bytes.data(), bytes.size());
}

std::string Line(const std::string& path, const std::string& bytes)
{
    // One list line: the path as listed, \x01, the hash, \x01 and CR LF. The tests write server
    // lists, local records and expected records this way.
    return path + '\x01' + Md5(bytes) + '\x01' + "\r\n";
}

// Every event the module was told: "Event|Reference0|Reference1|...".
std::vector<std::string> Events(const std::string& log)
{
    std::vector<std::string> out;
    size_t p = 0;
    // Each event starts after "\r\nEvent: ", nine characters, and runs to the first blank line;
    // for example "\r\nEvent: OnUpdateReady\r\nReference0: 2\r\n\r\n" gives "OnUpdateReady|2".
    while ((p = log.find("\r\nEvent: ", p)) != std::string::npos) {
        p += 9;
        // With no blank line after it, end is npos and the block is the rest of the log.
        const size_t end = log.find("\r\n\r\n", p);
        const std::string block = log.substr(p, end - p);
        std::string row = block.substr(0, block.find("\r\n"));
        size_t r = 0;
        // References are taken in the order they appear and only their values are kept, so
        // "Reference3" after "Reference0" is simply the second field.
        while ((r = block.find("\r\nReference", r)) != std::string::npos) {
            // Skipping the CR LF makes the next search start past this reference.
            r += 2;
            const size_t colon = block.find(": ", r);
            const size_t eol = block.find("\r\n", colon);
            // The last reference of an unterminated block has no CR LF; npos then takes the value
            // to the end.
            row += "|" + block.substr(colon + 2, eol == std::string::npos ? std::string::npos : eol - colon - 2);
        }
        out.push_back(row);
    }
    return out;
}

std::vector<std::string> Only(const std::vector<std::string>& events, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& e : events)
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

// Each test gets the HTTP peer's emptied "www" folder, a fresh main form with the test module
// loaded, and a home URL of "/g1/" on the peer.
class MainformUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        // An empty port means the peer was not started; the message names the script that starts
        // it.
        ASSERT_FALSE(httppeer::Port().empty()) << "run through http_test.sh";
        port_ = httppeer::Port();
        www_ = httppeer::Folder() + "\\www\\";
        // Emptied so no file from an earlier test can be served.
        std::filesystem::remove_all(www_);
        std::filesystem::create_directories(www_);
        // The request log is deleted so Requested sees only this test's requests.
        DeleteFileA(httppeer::RequestLog().c_str());
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
        form_ = &testing_support::CreateMainformWithTestModule(tmp_, shiori_);
        // The helper leaves the load check to its caller, so it is made here before any update
        // runs.
        ASSERT_TRUE(form_->shiorihost() && form_->shiorihost()->Loaded());
        master_ = form_->MasterDir();
        Home("http://127.0.0.1:" + port_ + "/g1/");
    }
    void TearDown() override
    {
        testing_support::EndMainformTest(shiori_);
    }
    void Home(const std::string& url, const std::string& more = std::string())
    {
        // The module answers the "homeurl" request with the given URL as its String; more appends
        // further entries to the same table.
        shiori_->SetTable("[homeurl]\nSHIORI/2.0 200 OK\nString: " + url + "\n" + more);
    }
    // The request lines the peer received, in order.
    std::vector<std::string> Requested() const
    {
        std::vector<std::string> out;
        for (const std::string& request : httppeer::Requests()) {
            std::string line = request.substr(0, request.find("\r\n"));
            if (request.find("\r\nPragma: no-cache") != std::string::npos)
                line += " (no-cache)";
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> Update()
    {
        // Both the module's log and the peer's request log are emptied first, so the events and
        // requests returned belong to this run only.
        shiori_->ClearLogs();
        DeleteFileA(httppeer::RequestLog().c_str());
        // The click returns only when the update has ended, as the checks right after it show:
        // whatever the outcome, the network flag is down and no client is left.
        form_->updatebuttonClick();
        EXPECT_FALSE(form_->player().networkbusy);
        EXPECT_FALSE(form_->httpfetch().downloader().ClientExists());
        return Events(shiori_->Received());
    }
    // No download's temporary file is left anywhere below the ghost.
    void ExpectNoTemporaries()
    {
        // Walks every folder below the ghost, not only the master folder, because shell files are
        // written there too. "updates2.da2" and names ending in '~' are the temporary names looked
        // for, a lone "~" excepted.
        for (const auto& e : std::filesystem::recursive_directory_iterator(form_->GhostDir())) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(name, "updates2.da2");
            EXPECT_FALSE(name.size() > 1 && name.back() == '~') << name;
        }
    }
    std::string Get(const std::string& path) const { return "GET " + path + " HTTP/1.0"; }

    testing_support::TestFolder tmp_{"mainformupdate"};
    std::unique_ptr<testing_support::TestModule> shiori_;
    Tmainform* form_ = nullptr;
    std::string port_, www_, master_;
};

TEST_F(MainformUpdate, ChangedFilesAreFetchedCheckedMovedAndRecorded)
{
    WriteFile(master_ + "a.txt", "old a");
    WriteFile(master_ + "same.txt", "same");
    WriteFile(master_ + "updates2.dau", Line("a.txt", "old a") + Line("same.txt", "same"));
    // The server has a changed a.txt, two new files and an unchanged same.txt; same.txt is never
    // requested because its listed hash matches the local record.
    WriteFile(www_ + "g1\\a.txt", "new a");
    WriteFile(www_ + "g1\\sub\\b.txt", "b");
    WriteFile(www_ + "g1\\shell\\master\\s0.txt", "surface text");
    WriteFile(www_ + "g1\\same.txt", "same");
    const std::string list =
        Line("a.txt", "new a") + Line("sub/b.txt", "b") + Line("shell/master/s0.txt", "surface text") + Line("same.txt", "same");
    WriteFile(www_ + "g1\\updates2.dau", list);

    const std::vector<std::string> events = Update();
    EXPECT_EQ(ReadFile(master_ + "a.txt"), "new a");
    EXPECT_EQ(ReadFile(master_ + "sub\\b.txt"), "b");
    // A path below "shell" lies below the ghost folder.
    EXPECT_EQ(ReadFile(form_->GhostDir() + "shell\\master\\s0.txt"), "surface text");
    // The server's list is stored as it came.
    EXPECT_EQ(ReadFile(master_ + "updates2.dau"), list);
    // The previous list and a line per file fetched.
    EXPECT_EQ(ReadFile(master_ + "updates2.bak"),
              Line("same.txt", "same") + Line("a.txt", "new a") + Line("sub/b.txt", "b") +
                  Line("shell/master/s0.txt", "surface text"));
    EXPECT_FALSE(PathExists(master_ + "a.bak"));  // "leavebackupfile" is off
    ExpectNoTemporaries();

    // OnUpdateReady and the third reference of OnDownloadBegin give the last index, 2 for three
    // files. The first reference is the file part of the path, "b.txt" for "sub/b.txt", and the
    // completion lists those names joined by commas.
    const std::vector<std::string> expected = {
        "OnUpdateBegin",
        "OnUpdateReady|2",
        "OnUpdate.OnDownloadBegin|a.txt|0|2",
        "OnUpdate.OnMD5CompareBegin|a.txt",
        "OnUpdate.OnMD5CompareComplete|a.txt|" + Md5("new a") + "|" + Md5("new a"),
        "OnUpdate.OnDownloadBegin|b.txt|1|2",
        "OnUpdate.OnMD5CompareBegin|b.txt",
        "OnUpdate.OnMD5CompareComplete|b.txt|" + Md5("b") + "|" + Md5("b"),
        "OnUpdate.OnDownloadBegin|s0.txt|2|2",
        "OnUpdate.OnMD5CompareBegin|s0.txt",
        "OnUpdate.OnMD5CompareComplete|s0.txt|" + Md5("surface text") + "|" + Md5("surface text"),
        "OnUpdateComplete|changed|a.txt,b.txt,s0.txt",
    };
    EXPECT_EQ(Only(events, "OnUpdate"), expected);
    // Only the list is asked for with no-cache.
    const std::vector<std::string> requests = {
        Get("/g1/updates2.dau") + " (no-cache)",
        Get("/g1/a.txt"),
        Get("/g1/sub/b.txt"),
        Get("/g1/shell/master/s0.txt"),
    };
    EXPECT_EQ(Requested(), requests);

    // Nothing changed since: only the list is fetched.
    EXPECT_EQ(Only(Update(), "OnUpdate"), (std::vector<std::string>{"OnUpdateBegin", "OnUpdateComplete|none"}));
    EXPECT_EQ(Requested().size(), 1u);
}

TEST_F(MainformUpdate, BackupsAreLeftOnlyWhenAsked)
{
    // Both settings run on the same form. Every round rewrites the local files and deletes the
    // backups, so nothing left by the first round counts in the second.
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        form_->leavebackupfile = leave;
        WriteFile(master_ + "a.txt", "old");
        // b.dft has no line in the local record, so it counts as changed and is fetched.
        WriteFile(master_ + "b.dft", "old dictionary");
        WriteFile(master_ + "b.txt", "compiled from the old one");
        DeleteFileA((master_ + "a.bak").c_str());
        DeleteFileA((master_ + "b.bak").c_str());
        DeleteFileA((master_ + "updates2.bak").c_str());
        WriteFile(master_ + "updates2.dau", Line("a.txt", "old"));
        // Each round serves different bytes, so reading a.txt after the run shows this round's
        // download.
        WriteFile(www_ + "g1\\a.txt", leave ? "new 2" : "new 1");
        WriteFile(www_ + "g1\\b.dft", "new dictionary");
        WriteFile(www_ + "g1\\updates2.dau", Line("a.txt", leave ? "new 2" : "new 1") + Line("b.dft", "new dictionary"));
        Update();
        EXPECT_EQ(ReadFile(master_ + "a.txt"), leave ? "new 2" : "new 1");
        // a.bak exists exactly when leavebackupfile is on.
        EXPECT_EQ(PathExists(master_ + "a.bak"), leave);
        if (leave) {
            EXPECT_EQ(ReadFile(master_ + "a.bak"), "old");
        }
        // A new ".dft" removes the ".txt" made from the old one.
        EXPECT_EQ(ReadFile(master_ + "b.dft"), "new dictionary");
        EXPECT_FALSE(PathExists(master_ + "b.txt"));
        // The list's previous copy is always kept.
        EXPECT_TRUE(PathExists(master_ + "updates2.bak"));
        ExpectNoTemporaries();
    }
}

TEST_F(MainformUpdate, AnMd5MissTwiceFailsWithNoCacheOnTheRetry)
{
    // "data2": the temporary name of a name that ends in "2" is another one.
    WriteFile(master_ + "data2", "live bytes");
    // The local record matches the local bytes, but the server list promises a third hash, so
    // data2 counts as changed and every download of it misses.
    WriteFile(master_ + "updates2.dau", Line("data2", "live bytes"));
    WriteFile(www_ + "g1\\data2", "served bytes");
    WriteFile(www_ + "g1\\updates2.dau", Line("data2", "what the list promises"));
    const std::vector<std::string> events = Update();
    // Failure references: the name, the hash the list promises, then the hash of the bytes served.
    const std::string miss = "|data2|" + Md5("what the list promises") + "|" + Md5("served bytes");
    // One download begins. The miss brings a second fetch that has no OnDownloadBegin of its own,
    // and the second miss ends the update.
    EXPECT_EQ(Only(events, "OnUpdate"),
              (std::vector<std::string>{"OnUpdateBegin", "OnUpdateReady|0", "OnUpdate.OnDownloadBegin|data2|0|0",
                                        "OnUpdate.OnMD5CompareBegin|data2", "OnUpdate.OnMD5CompareFailure" + miss,
                                        "OnUpdate.OnMD5CompareBegin|data2", "OnUpdate.OnMD5CompareFailure" + miss,
                                        "OnUpdateFailure|md5 miss"}));
    // The second fetch of data2 is the one sent with no-cache.
    EXPECT_EQ(Requested(), (std::vector<std::string>{Get("/g1/updates2.dau") + " (no-cache)", Get("/g1/data2"),
                                                     Get("/g1/data2") + " (no-cache)"}));
    EXPECT_EQ(ReadFile(master_ + "data2"), "live bytes");
    // The failed update puts the list of the last update back.
    EXPECT_EQ(ReadFile(master_ + "updates2.dau"), Line("data2", "live bytes"));
    // No backup of the list stays after the failure.
    EXPECT_FALSE(PathExists(master_ + "updates2.bak"));
    ExpectNoTemporaries();
}

// The name a download is first saved under ("data1" -> "data2") can be another file of the
// ghost; that file is never written, moved or deleted by the update.
TEST_F(MainformUpdate, TheDownloadLeavesTheFileWhoseNameItWouldBorrow)
{
    // Each row pairs a listed file with the name its download is first saved under; in these rows
    // that is the last character replaced by '2'.
    struct Row {
        std::string changed, neighbour;  // as listed, with "/"
    } rows[] = {{"data1", "data2"}, {"notes.txt", "notes.tx2"}, {"dic/words.dat", "dic/words.da2"}};
    // List paths use '/', and the local file system uses '\\'.
    const auto local = [](std::string path) {
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    };
    std::string before, after;
    for (const Row& r : rows) {
        const std::string mine = "the user's bytes of " + r.neighbour;
        WriteFile(master_ + local(r.changed), "old " + r.changed);
        WriteFile(master_ + local(r.neighbour), mine);
        WriteFile(www_ + "g1\\" + local(r.changed), "new " + r.changed);
        // Both lists carry the neighbour with the user's bytes, so the update finds it unchanged
        // and never fetches it.
        before += Line(r.changed, "old " + r.changed) + Line(r.neighbour, mine);
        after += Line(r.changed, "new " + r.changed) + Line(r.neighbour, mine);
    }
    WriteFile(master_ + "updates2.dau", before);
    WriteFile(www_ + "g1\\updates2.dau", after);

    const std::vector<std::string> events = Update();
    for (const Row& r : rows) {
        EXPECT_EQ(ReadFile(master_ + local(r.changed)), "new " + r.changed) << r.changed;
        ASSERT_TRUE(PathExists(master_ + local(r.neighbour))) << r.neighbour;
        EXPECT_EQ(ReadFile(master_ + local(r.neighbour)), "the user's bytes of " + r.neighbour) << r.neighbour;
    }
    // The names told are file parts: "words.dat", not "dic/words.dat".
    EXPECT_EQ(Only(events, "OnUpdateComplete"),
              std::vector<std::string>{"OnUpdateComplete|changed|data1,notes.txt,words.dat"});
    EXPECT_EQ(ReadFile(master_ + "updates2.dau"), after);
    ExpectNoTemporaries();

    // A download that fails its check is deleted; the neighbour is not.
    WriteFile(www_ + "g1\\updates2.dau", Line("data1", "what the list promises") + Line("data2", "the user's bytes of data2"));
    EXPECT_EQ(Only(Update(), "OnUpdateFailure"), std::vector<std::string>{"OnUpdateFailure|md5 miss"});
    // The failed download leaves the previous run's bytes in place.
    EXPECT_EQ(ReadFile(master_ + "data1"), "new data1");
    ASSERT_TRUE(PathExists(master_ + "data2"));
    EXPECT_EQ(ReadFile(master_ + "data2"), "the user's bytes of data2");
    ExpectNoTemporaries();
}

TEST_F(MainformUpdate, AFailureMidwayLeavesTheRestForTheNextRun)
{
    // An empty record makes every listed file count as changed.
    WriteFile(master_ + "updates2.dau", "");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteFile(master_ + name, std::string("old ") + name);
    // b.txt is not served, so the second download gets a 404 and the update ends there.
    WriteFile(www_ + "g1\\a.txt", "A");
    WriteFile(www_ + "g1\\c.txt", "C");
    WriteFile(www_ + "g1\\updates2.dau", Line("a.txt", "A") + Line("b.txt", "B") + Line("c.txt", "C"));
    const std::vector<std::string> events = Update();
    // The failure reference is the HTTP status.
    EXPECT_EQ(events.back(), "OnUpdateFailure|404");
    EXPECT_EQ(Only(events, "OnUpdateFailure").size(), 1u);
    EXPECT_EQ(ReadFile(master_ + "a.txt"), "A");
    EXPECT_EQ(ReadFile(master_ + "b.txt"), "old b.txt");
    // c.txt is served but never reached.
    EXPECT_EQ(ReadFile(master_ + "c.txt"), "old c.txt");
    // The record holds only what finished before the failure, so the next run fetches b.txt and
    // c.txt.
    EXPECT_EQ(ReadFile(master_ + "updates2.dau"), Line("a.txt", "A"));
    ExpectNoTemporaries();

    WriteFile(www_ + "g1\\b.txt", "B");
    EXPECT_EQ(Update().back(), "OnUpdateComplete|changed|b.txt,c.txt");
    // a.txt is not asked for again, because its record line matches the list.
    EXPECT_EQ(Requested(), (std::vector<std::string>{Get("/g1/updates2.dau") + " (no-cache)", Get("/g1/b.txt"),
                                                     Get("/g1/c.txt")}));
    EXPECT_EQ(ReadFile(master_ + "b.txt"), "B");
    EXPECT_EQ(ReadFile(master_ + "c.txt"), "C");
}

TEST_F(MainformUpdate, HostileListLinesAreNeitherFetchedNorWritten)
{
    WriteFile(www_ + "g1\\good.txt", "good");
    std::string list;
    // These lines climb out of the master folder, name a drive, a root or a UNC share, use device
    // names or a stream name, end a segment in a dot or blank, or name a folder. None is
    // requested, and the one good line is still processed.
    for (const char* hostile : {"../evil.txt", "sub/../../evil.txt", "C:/evil.txt", "/evil.txt", "\\evil.txt",
                                "con", "sub/nul.txt", "x.txt:stream", "sub. /evil.txt", "evil.txt.", "..",
                                "\\\\server\\share\\evil.txt", "sub/"})
        list += Line(hostile, "x");
    list += Line("good.txt", "good");
    WriteFile(www_ + "g1\\updates2.dau", list);
    EXPECT_EQ(Update().back(), "OnUpdateComplete|changed|good.txt");
    EXPECT_EQ(Requested(), (std::vector<std::string>{Get("/g1/updates2.dau") + " (no-cache)", Get("/g1/good.txt")}));
    EXPECT_EQ(ReadFile(master_ + "good.txt"), "good");
    // Neither the file nor its temporary name appears one level above the master folder, where
    // "../evil.txt" would point.
    EXPECT_FALSE(PathExists(tmp_.File("ghost\\tovani\\ghost\\evil.txt")));
    EXPECT_FALSE(PathExists(tmp_.File("ghost\\tovani\\ghost\\evil.tx2")));
}

TEST_F(MainformUpdate, DeleteListRemovesOnlyFilesInsideTheMasterFolderAndReloadsTheModule)
{
    // An empty server list leaves only the delete step with work to do.
    WriteFile(www_ + "g1\\updates2.dau", "");
    WriteFile(master_ + "gone.txt", "x");
    WriteFile(master_ + "sub\\gone2.txt", "x");
    WriteFile(tmp_.File("ghost\\tovani\\ghost\\outside.txt"), "x");
    WriteFile(tmp_.File("outside2.txt"), "x");
    // Entries in order: a file inside, one above the master folder, a backslash path inside, an
    // absolute path outside, and a mixed path that climbs out. Only the first and third are
    // deleted.
    WriteFile(master_ + "delete.txt", "gone.txt\r\n../outside.txt\r\nsub\\gone2.txt\r\n" + tmp_.File("outside2.txt") +
                                          "\r\nsub/..\\..\\..\\outside.txt\r\n");
    Update();
    EXPECT_FALSE(PathExists(master_ + "gone.txt"));
    EXPECT_FALSE(PathExists(master_ + "sub\\gone2.txt"));
    EXPECT_TRUE(PathExists(tmp_.File("ghost\\tovani\\ghost\\outside.txt")));
    EXPECT_TRUE(PathExists(tmp_.File("outside2.txt")));
    // The delete list itself stays.
    EXPECT_TRUE(PathExists(master_ + "delete.txt"));
    // Released for the deletion and loaded again.
    EXPECT_EQ(shiori_->CountCalls("unload"), 1);
    EXPECT_EQ(shiori_->CountCalls("load"), 1);
    EXPECT_TRUE(form_->shiorihost() && form_->shiorihost()->Loaded());
}

TEST_F(MainformUpdate, ThroughAProxyAnyHostAnswers)
{
    // The proxy is the peer itself, so requests for a host name that does not exist still reach
    // it.
    form_->proxyenabled = true;
    form_->currentproxyid = 0;
    form_->proxyhost[0] = "127.0.0.1:" + port_;
    form_->proxyusername[0] = "me";
    form_->proxypassword[0] = "pw";
    Home("http://ghost.example/g1/");
    WriteFile(www_ + "g1\\a.txt", "A");
    WriteFile(www_ + "g1\\updates2.dau", Line("a.txt", "A"));
    EXPECT_EQ(Update().back(), "OnUpdateComplete|changed|a.txt");
    // Through a proxy the request line carries the absolute URL instead of the path.
    EXPECT_EQ(Requested(), (std::vector<std::string>{"GET http://ghost.example/g1/updates2.dau HTTP/1.0 (no-cache)",
                                                     "GET http://ghost.example/g1/a.txt HTTP/1.0"}));
    EXPECT_EQ(ReadFile(form_->httpfetch().downloader().LogPath()).find("cHc="), std::string::npos);
}

TEST_F(MainformUpdate, MirrorsComeOnlyFromLocalEntries)
{
    form_->proxyenabled = true;
    form_->proxyhost[0] = "127.0.0.1:" + port_;
    // With no home URL, the mirror entry is the only address the update could use.
    Home("");
    WriteFile(www_ + "m\\updates2.dau", "");
    ASSERT_NE(form_->sstp(), nullptr);
    // The entry list gets a "#mirrors" line and one entry of host and path, each followed by \x01.
    form_->sstp()->entrylist.Clear();
    form_->sstp()->entrylist.Add("#mirrors");
    form_->sstp()->entrylist.Add(std::string("mirror.example\x01/m/\x01"));
    form_->sstp()->peeraddress = "192.168.1.9";
    EXPECT_EQ(Update().back(), "OnUpdateFailure|timeout");
    EXPECT_TRUE(Requested().empty());

    form_->sstp()->peeraddress = "127.0.0.1";
    EXPECT_EQ(Update().back(), "OnUpdateComplete|none");
    // The mirror host goes through the proxy set above to the local peer, which serves
    // "m/updates2.dau" empty, so nothing changes.
    EXPECT_EQ(Requested(), (std::vector<std::string>{"GET http://mirror.example/m/updates2.dau HTTP/1.0 (no-cache)"}));
}

TEST_F(MainformUpdate, ShellTargetsRecordInTheirOwnList)
{
    const std::string shell = form_->GhostDir() + "shell\\master\\";
    // The shell's descript gives it its own home "/s1/" and its own record, so the update visits
    // the ghost and then the shell.
    WriteFile(shell + "descript.txt", "homeurl,http://127.0.0.1:" + port_ + "/s1/\r\n");
    WriteFile(shell + "updates2.dau", "");
    WriteFile(www_ + "g1\\updates2.dau", "");
    WriteFile(www_ + "s1\\surface1.png", "png");
    WriteFile(www_ + "s1\\updates2.dau", Line("surface1.png", "png"));
    EXPECT_EQ(Update().back(), "OnUpdateComplete|changed|surface1.png");
    EXPECT_EQ(ReadFile(shell + "surface1.png"), "png");
    EXPECT_EQ(ReadFile(shell + "updates2.bak"), Line("surface1.png", "png"));
    // The ghost's list was empty, so its backup record is empty too.
    EXPECT_EQ(ReadFile(master_ + "updates2.bak"), "");
}

TEST_F(MainformUpdate, NoHomeNoBusinessAndRefusedWhileBusy)
{
    Home("");
    EXPECT_EQ(Only(Update(), "OnUpdate"), (std::vector<std::string>{"OnUpdateBegin", "OnUpdateFailure|timeout"}));
    EXPECT_TRUE(Requested().empty());

    Home("http://127.0.0.1:" + port_ + "/g1/");
    // While the network flag is up, the click does nothing at all: the module hears no event and
    // the peer gets no request.
    form_->player().SetNetworkBusy(true);
    shiori_->ClearLogs();
    form_->updatebuttonClick();
    EXPECT_EQ(shiori_->Received(), "");
    EXPECT_TRUE(Requested().empty());
    // Lowered again so the next update in this test can run.
    form_->player().SetNetworkBusy(false);

    // A closed port: no response.
    Home("http://127.0.0.1:" + httppeer::ClosedPort() + "/g1/");
    EXPECT_EQ(Update().back(), "OnUpdateFailure|timeout");
}

// Timer callbacks get no context, so the form they work on is kept here, and only while a test
// wants ticks.
Tmainform* ticking = nullptr;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // The time-out count advances only while the downloader is receiving; ticks in any other state
    // do nothing.
    if (ticking && ticking->httpfetch().downloader().state == thttpdownloader::receiving)
        ticking->httpfetch().Tick();
}

TEST_F(MainformUpdate, AStallIsTooSlowOnceAndHeavyAtTen)
{
    // The stall comes after a success header: the ghost hears "too slow" and nothing else.
    WriteFile(www_ + "updates2.dau", Line("stall-body", "x"));
    WriteFile(master_ + "stall-body", "kept");
    Home("http://127.0.0.1:" + port_ + "/");
    ticking = form_;
    // The test ticks the time-out itself, quickly: the count runs out after 20 ticks.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, Tick);
    const std::vector<std::string> events = Update();
    KillTimer(nullptr, timer);
    ticking = nullptr;
    // Exactly one OnNetworkHeavy, and the only failure reference is "too slow".
    EXPECT_EQ(Only(events, "OnNetworkHeavy").size(), 1u);
    EXPECT_EQ(Only(events, "OnUpdateFailure"), (std::vector<std::string>{"OnUpdateFailure|too slow"}));
    // The local file keeps its bytes, and no file is left under the temporary name "stall-bod2".
    EXPECT_EQ(ReadFile(master_ + "stall-body"), "kept");
    EXPECT_FALSE(PathExists(master_ + "stall-bod2"));
}

void CALLBACK QuitTick(HWND, UINT, UINT_PTR, DWORD)
{
    // Posts WM_QUIT with code 5 the first time a body is being received, and clears ticking so it
    // is posted only once.
    if (ticking && ticking->httpfetch().downloader().state == thttpdownloader::receiving) {
        ticking = nullptr;
        PostQuitMessage(5);
    }
}

TEST_F(MainformUpdate, QuittingEndsTheWaitAndTheUpdate)
{
    WriteFile(www_ + "updates2.dau", Line("stall-body", "x") + Line("later.txt", "x"));
    Home("http://127.0.0.1:" + port_ + "/");
    ticking = form_;
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, QuitTick);
    const std::vector<std::string> events = Update();
    KillTimer(nullptr, timer);
    EXPECT_EQ(ticking, nullptr);
    MSG msg;
    // WM_QUIT is still queued after Update returns, with its code 5, so the program's own message
    // loop would still end.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    // Nothing more was fetched or told.
    EXPECT_EQ(Requested().size(), 2u);
    // A quit ends the update without either outcome being told to the module.
    EXPECT_TRUE(Only(events, "OnUpdateFailure").empty());
    EXPECT_TRUE(Only(events, "OnUpdateComplete").empty());
    EXPECT_FALSE(PathExists(master_ + "stall-bod2"));
}

TEST_F(MainformUpdate, TheModuleIsReleasedWhileItsFileIsReplaced)
{
    // The test module's own bytes; the server serves exactly these, so the hash check passes once
    // they are downloaded.
    const std::string module = ReadFile(master_ + "shiori.dll");
    ASSERT_FALSE(module.empty());
    // The record's hash is of other bytes, so the module file counts as changed.
    WriteFile(master_ + "updates2.dau", Line("shiori.dll", "the old module"));
    WriteFile(www_ + "g1\\shiori.dll", module);
    WriteFile(www_ + "g1\\updates2.dau", Line("shiori.dll", module));
    EXPECT_EQ(Update().back(), "OnUpdateComplete|changed|shiori.dll");
    // The module is released once so its file can be replaced, and loaded once afterwards.
    EXPECT_EQ(shiori_->CountCalls("unload"), 1);
    EXPECT_EQ(shiori_->CountCalls("load"), 1);
    EXPECT_TRUE(form_->shiorihost() && form_->shiorihost()->Loaded());
    ExpectNoTemporaries();
}

TEST_F(MainformUpdate, AFileThatCannotBeReplacedFailsTheUpdate)
{
    WriteFile(master_ + "updates2.dau", "");
    WriteFile(master_ + "held.txt", "old");
    WriteFile(www_ + "g1\\held.txt", "new");
    WriteFile(www_ + "g1\\updates2.dau", Line("held.txt", "new"));
    // Another program holds the file open without letting it be replaced.
    const HANDLE held = CreateFileA((master_ + "held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::vector<std::string> events = Update();
    // Closed only after Update returns, so the whole run sees the file held.
    CloseHandle(held);
    EXPECT_TRUE(Only(events, "OnUpdate.OnMD5CompareComplete").empty());
    EXPECT_TRUE(Only(events, "OnUpdateComplete").empty());
    // The ghost is told why the update ended.
    EXPECT_EQ(Only(events, "OnUpdateFailure"), std::vector<std::string>{"OnUpdateFailure|cannot replace"});
    EXPECT_EQ(events.back(), "OnUpdateFailure|cannot replace");
    EXPECT_EQ(ReadFile(master_ + "held.txt"), "old");
    // Not recorded: the list put back holds no line for it, so the next run fetches it again.
    EXPECT_EQ(ReadFile(master_ + "updates2.dau"), "");
    ExpectNoTemporaries();

    // The same when the list itself is held.
    const HANDLE list = CreateFileA((master_ + "updates2.dau").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    const std::vector<std::string> again = Update();
    CloseHandle(list);
    EXPECT_EQ(Only(again, "OnUpdate"), (std::vector<std::string>{"OnUpdateBegin", "OnUpdateFailure|cannot replace"}));
    EXPECT_EQ(ReadFile(master_ + "updates2.dau"), "");
    ExpectNoTemporaries();
}

TEST_F(MainformUpdate, AListNamingTheUpdatesOwnRecordsIsNotFollowedThere)
{
    const std::string shell = form_->GhostDir() + "shell\\master\\";
    // The shell has its own home and an empty list, so it is the last target and its completion
    // names nothing.
    WriteFile(shell + "descript.txt", "homeurl,http://127.0.0.1:" + port_ + "/s1/\r\n");
    WriteFile(shell + "updates2.dau", "");
    WriteFile(www_ + "s1\\updates2.dau", "");
    const std::string previous = Line("a.txt", "old a");
    WriteFile(master_ + "a.txt", "old a");
    WriteFile(master_ + "updates2.dau", previous);
    // What a server could serve under the record's names.
    for (const char* name : {"updates2.bak", "UPDATES2.BAK", "updates2.da2", "updates2.dau"})
        WriteFile(www_ + "g1\\" + name, std::string("server bytes of ") + name);
    WriteFile(www_ + "g1\\shell\\master\\updates2.dau", "server bytes");
    WriteFile(www_ + "g1\\a.txt", "new a");
    WriteFile(www_ + "g1\\sub\\updates2.bak", "an ordinary file");
    // Only a.txt and sub/updates2.bak are taken. Every line naming a record of the master folder,
    // in any case, or the shell's list is skipped, while the same name one folder down is an
    // ordinary file.
    const std::string list = Line("updates2.bak", "server bytes of updates2.bak") +
                             Line("UPDATES2.BAK", "server bytes of UPDATES2.BAK") +
                             Line("updates2.da2", "server bytes of updates2.da2") +
                             Line("updates2.dau", "server bytes of updates2.dau") +
                             Line("shell/master/updates2.dau", "server bytes") + Line("a.txt", "new a") +
                             Line("sub/updates2.bak", "an ordinary file");
    WriteFile(www_ + "g1\\updates2.dau", list);

    // Two files to fetch; the names told at the end are the last target's (the shell's: none).
    const std::vector<std::string> events = Update();
    EXPECT_EQ(Only(events, "OnUpdateReady"), std::vector<std::string>{"OnUpdateReady|1"});
    EXPECT_EQ(Only(events, "OnUpdate.OnDownloadBegin"),
              (std::vector<std::string>{"OnUpdate.OnDownloadBegin|a.txt|0|1", "OnUpdate.OnDownloadBegin|updates2.bak|1|1"}));
    EXPECT_EQ(events.back(), "OnUpdateComplete|changed|");
    EXPECT_EQ(Requested(), (std::vector<std::string>{Get("/g1/updates2.dau") + " (no-cache)", Get("/g1/a.txt"),
                                                     Get("/g1/sub/updates2.bak"),
                                                     Get("/s1/updates2.dau") + " (no-cache)"}));
    EXPECT_EQ(ReadFile(master_ + "a.txt"), "new a");
    EXPECT_EQ(ReadFile(master_ + "sub\\updates2.bak"), "an ordinary file");
    // The record is the previous list with the lines of the files fetched in place of theirs.
    EXPECT_EQ(ReadFile(master_ + "updates2.bak"), Line("a.txt", "new a") +
                                                      Line("sub/updates2.bak", "an ordinary file"));
    // The server's list is stored whole, the skipped lines included.
    EXPECT_EQ(ReadFile(master_ + "updates2.dau"), list);
    // The shell's list was not overwritten by the ghost's line for it.
    EXPECT_EQ(ReadFile(shell + "updates2.dau"), "");
    ExpectNoTemporaries();
}

TEST_F(MainformUpdate, WriteUpdateListListsEveryFileButItself)
{
    const std::string folder = tmp_.File("dropped");
    WriteFile(folder + "\\a.txt", "a");
    WriteFile(folder + "\\sub\\b.txt", "b");
    WriteFile(folder + "\\updates2.dau", "stale");
    // WriteUpdateList replaces the stale list, writes its paths with '/', and puts the file in the
    // subfolder before the top-level one.
    ASSERT_TRUE(WriteUpdateList(folder));
    EXPECT_EQ(ReadFile(folder + "\\updates2.dau"), Line("sub/b.txt", "b") + Line("a.txt", "a"));
}

TEST_F(MainformUpdate, WriteUpdateListListsNoListOfAFolderBelow)
{
    const std::string folder = tmp_.File("droppednested");
    WriteFile(folder + "\\a.txt", "a");
    WriteFile(folder + "\\shell\\x\\updates2.dau", "shell list");
    WriteFile(folder + "\\shell\\x\\UPDATES2.DAU.txt", "kept");
    // The shell's own list is neither listed nor changed, while a file whose name only begins with
    // "UPDATES2.DAU" is listed like any other.
    ASSERT_TRUE(WriteUpdateList(folder));
    EXPECT_EQ(ReadFile(folder + "\\updates2.dau"), Line("shell/x/UPDATES2.DAU.txt", "kept") + Line("a.txt", "a"));
    EXPECT_EQ(ReadFile(folder + "\\shell\\x\\updates2.dau"), "shell list");
}

TEST_F(MainformUpdate, AnOpenAiStateWindowIsClosedByTheUpdate)
{
    WriteFile(www_ + "g1\\updates2.dau", "");
    // Opened through its button, so the form records the AI state window as open.
    form_->aigraphbuttonClick();
    ASSERT_NE(form_->toolwindows().aistateform, nullptr);
    ASSERT_TRUE(form_->toolwindows().aistateopen);
    const std::vector<std::string> events = Update();
    EXPECT_FALSE(Only(events, "OnUpdateBegin").empty());
    // The update closes it and clears both the pointer and the flag.
    EXPECT_EQ(form_->toolwindows().aistateform, nullptr);
    EXPECT_FALSE(form_->toolwindows().aistateopen);
}

// A headline site's referer goes with its own page only, never with the update's or the banners'
// requests that share the downloader afterwards.
TEST_F(MainformUpdate, AHeadlineSitesRefererIsNotSentLater)
{
    // A plugin folder with an empty DLL and a descript naming the page, a referer and a dllname
    // for which no file exists.
    const std::string plugin = form_->ProgramFolder() + "plugin\\leak\\";
    WriteFile(plugin + "leak.dll", "");
    WriteFile(plugin + "descript.txt", "name,Leak\r\nurl,http://127.0.0.1:" + port_ +
                                           "/h/page.html\r\nreferer,http://plugin.example/\r\ndllname,absent\r\n");
    WriteFile(www_ + "h\\page.html", "page");
    // Reloading makes the form read the plugin folders, and exactly one site is expected.
    form_->reloadheadlinesenserbuttonClick();
    ASSERT_EQ(form_->headlines().Count(), 1);
    // The log is emptied so only the sensing request is counted.
    DeleteFileA(httppeer::RequestLog().c_str());
    form_->headlines().SenseSite(0, false);
    const std::vector<std::string> sensed = httppeer::Requests();
    ASSERT_EQ(sensed.size(), 1u);
    // The site's own request carries its referer.
    EXPECT_NE(sensed[0].find("\r\nReferer: http://plugin.example/\r\n"), std::string::npos) << sensed[0];

    WriteFile(master_ + "a.txt", "old a");
    WriteFile(www_ + "g1\\a.txt", "new a");
    WriteFile(www_ + "g1\\updates2.dau", Line("a.txt", "new a"));
    Update();
    EXPECT_EQ(ReadFile(master_ + "a.txt"), "new a");
    std::vector<std::string> later = httppeer::Requests();
    // Update emptied the log, so these are its two requests: the list and a.txt.
    ASSERT_EQ(later.size(), 2u);

    const std::string folder = form_->ProgramFolder() + "data\\banner\\";
    WriteFile(www_ + "b\\one.png", "one");
    form_->bannerqueue.Clear();
    form_->bannerqueue.Add("");
    // A banner entry is the URL and the target path joined by \x01.
    form_->bannerqueue.Add("http://127.0.0.1:" + port_ + "/b/one.png\x01" + folder + "one.png");
    form_->DownloadBanners();
    EXPECT_EQ(ReadFile(folder + "one.png"), "one");
    later = httppeer::Requests();
    // One more request, the banner's; none of the three names the referer's host.
    ASSERT_EQ(later.size(), 3u);
    for (const std::string& request : later)
        EXPECT_EQ(request.find("plugin.example"), std::string::npos) << request;
}

TEST_F(MainformUpdate, BannersAreFetchedOneAtATimeIntoTheBannerFolder)
{
    const std::string folder = form_->ProgramFolder() + "data\\banner\\";
    const std::string base = "http://127.0.0.1:" + port_;
    WriteFile(www_ + "b\\one.png", "one");
    WriteFile(folder + "kept.png", "kept");
    form_->bannerqueue.Clear();
    form_->bannerqueue.Add("");
    // Already present, so it is neither requested nor rewritten.
    form_->bannerqueue.Add(base + "/b/kept.png\x01" + folder + "kept.png");                  // already there
    // Its target lies outside the banner folder, so it is neither requested nor written.
    form_->bannerqueue.Add(base + "/b/evil.png\x01" + form_->ProgramFolder() + "evil.png");   // outside the folder
    form_->bannerqueue.Add(base + "/b/one.png\x01" + folder + "one.png");
    form_->bannerqueue.Add(base + "/b/missing.png\x01" + folder + "missing.png");
    form_->DownloadBanners();
    EXPECT_EQ(ReadFile(folder + "one.png"), "one");
    EXPECT_EQ(ReadFile(folder + "kept.png"), "kept");
    EXPECT_FALSE(PathExists(form_->ProgramFolder() + "evil.png"));
    // Only one.png was requested in this call.
    EXPECT_EQ(Requested(), (std::vector<std::string>{Get("/b/one.png")}));
    // One entry is still queued after this call.
    EXPECT_EQ(form_->bannerqueue.Count(), 1);
    // A failed download leaves no file; then the queue is empty.
    form_->DownloadBanners();
    EXPECT_FALSE(PathExists(folder + "missing.png"));
    form_->DownloadBanners();
    const std::string debug = ReadFile(form_->ProgramFolder() + "log\\debug.txt");
    EXPECT_NE(debug.find("start to download banner from '" + base + "/b/one.png'\r\nsuccess to download banner\r\n"),
              std::string::npos) << debug;
    EXPECT_NE(debug.find("/b/missing.png'\r\nfailure to download banner\r\nfailure to download banner\r\n"),
              std::string::npos) << debug;
    // Not while another network flow runs.
    form_->bannerqueue.Add(base + "/b/one.png\x01" + folder + "again.png");
    // With the network flag up, the call takes nothing from the queue.
    form_->player().SetNetworkBusy(true);
    form_->DownloadBanners();
    form_->player().SetNetworkBusy(false);
    EXPECT_EQ(form_->bannerqueue.Count(), 1);
}

TEST(UpdateShellFiles, ShellFilesByPathAndSurfaceName)
{
    const std::vector<std::string> names = {"surface0", "surface10"};
    // Any path with a "shell" folder in it is a shell file.
    EXPECT_TRUE(IsShellFile("ghost\\shell\\x.png", names));
    // Otherwise the file name must begin with one of the surface names: "surface10s" and
    // "surface0a" do, but "surface1.png" does not, since "surface1" is not listed and
    // "surface1.png" does not begin with "surface10".
    EXPECT_TRUE(IsShellFile("ghost\\master\\surface0.png", names));
    EXPECT_TRUE(IsShellFile("ghost\\master\\surface10s.txt", names));
    EXPECT_TRUE(IsShellFile("ghost\\master\\surface0a.txt", names));
    EXPECT_FALSE(IsShellFile("ghost\\master\\surface1.png", names));
    EXPECT_FALSE(IsShellFile("ghost\\master\\dic.txt", names));
}

}  // namespace

// Each download of an update has its own deadline, and the update as a whole one more: a server
// that answers every file in time cannot hold the host for a download's deadline per listed
// file. Every answer here comes 0.7 s late and the whole update has 2 s: the list and the first
// file or two arrive, then the update ends as a download past its deadline does, the files not
// reached stay old and are fetched by the next update.
TEST_F(MainformUpdate, TheWholeUpdateHasADeadline)
{
    Home("http://127.0.0.1:" + port_ + "/slow/g1/");
    WriteFile(master_ + "updates2.dau", "");
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    std::string list;
    for (const std::string& name : names) {
        WriteFile(master_ + name, "old " + name);
        WriteFile(www_ + "g1\\" + name, "new " + name);
        list += Line(name, "new " + name);
    }
    WriteFile(www_ + "g1\\updates2.dau", list);
    // At 0.7 s per answer the list arrives near 0.7 s and a.txt near 1.4 s, so the 2000 ms bound
    // falls around b.txt. e.txt, whose answer would end near 4.2 s, is never reached.
    form_->networkupdate().deadlinems = 2000;
    const std::vector<std::string> events = Update();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "OnUpdateFailure|timeout");
    EXPECT_EQ(Only(events, "OnUpdateComplete").size(), 0u);
    EXPECT_EQ(ReadFile(master_ + "e.txt"), "old e.txt");
    // Never asked for the last file: the update ended before it.
    for (const std::string& request : Requested())
        EXPECT_EQ(request.find("e.txt"), std::string::npos) << request;
    ExpectNoTemporaries();

    // Without the bound the next update takes the rest, as after any failure midway.
    form_->networkupdate().deadlinems = tnetworkupdate::DeadlineMs;
    const std::vector<std::string> again = Update();
    ASSERT_FALSE(again.empty());
    // Only the start is checked, since which files are left depends on how far the timed run got.
    EXPECT_EQ(again.back().rfind("OnUpdateComplete|changed|", 0), 0u) << again.back();
    for (const std::string& name : names)
        EXPECT_EQ(ReadFile(master_ + name), "new " + name);
}
