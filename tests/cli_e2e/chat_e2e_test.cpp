// `vebix chat` as a person at a terminal uses it (through a pseudo-terminal) and as a script
// pipes into it: the greeting, line editing, saving at the end however the chat ends, colour
// only where allowed, a rescue file when the mind cannot be saved, and the lines of a chat that
// crashed taken back by the next.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/platform/settings.h"
#include "cli_e2e/runvebix.h"

namespace vebix::e2e {
namespace {

constexpr std::string_view kColourEscape = "\x1b[1;3";  // the palette's name colours

// The lines after start in a mind file (a whole write begins with a byte-order mark).
std::vector<std::string> linesAfter(std::string bytes, const std::string& start) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    std::vector<std::string> lines;
    if (bytes.compare(0, start.size(), start) != 0) {
        ADD_FAILURE() << "the mind no longer starts as it did:\n" << bytes;
        return lines;
    }
    std::size_t at = start.size();
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    return lines;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// How many of lines end with tail.
std::size_t countEndingWith(const std::vector<std::string>& lines, const std::string& tail) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return endsWith(l, tail); }));
}

// Waits until the file at path, in folder, holds text, woken by the folder's changes; false
// (and a failure) when it does not within the guard.
bool waitForFileToHold(const std::string& folder, const std::string& path,
                       const std::string& text) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 ||
        ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO) < 0) {
        ADD_FAILURE() << "cannot watch " << folder;
        if (watch >= 0) ::close(watch);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    for (;;) {
        QFile file(QString::fromStdString(path));
        if (file.open(QIODevice::ReadOnly) &&
            file.readAll().toStdString().find(text) != std::string::npos) {
            ::close(watch);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd changed{watch, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&changed, 1, static_cast<int>(left.count())) <= 0) {
            ADD_FAILURE() << path << " never held \"" << text << "\"";
            ::close(watch);
            return false;
        }
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
}

class ChatE2E : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home_.valid()); }
    std::vector<std::string> terminalEnv(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env{"TERM=xterm"};
        env.insert(env.end(), extra.begin(), extra.end());
        return home_.environment(env);
    }
    std::string settingsFile() const { return home_.home() + "/.config/Vebix.conf"; }
    ScratchHome home_;
};

TEST_F(ChatE2E, NewMindLearnsAnEditedLineAndCtrlDSaves) {
    PtySession chat({"chat"}, terminalEnv(), home_.work());
    // The default mind, new: its path is shown, then the name is asked for.
    ASSERT_TRUE(chat.waitFor("Documents/Vebix.mdd"));
    ASSERT_TRUE(chat.waitFor("name"));
    chat.type("Ann\r");
    ASSERT_TRUE(chat.waitFor("Hi, Ann..."));
    ASSERT_TRUE(chat.waitFor("<Ann>"));
    // "helo", the cursor one to the left, "l": the line said is "hello".
    chat.type("helo\x1b[Dl\r");
    ASSERT_TRUE(chat.waitFor("<Ann>"));
    chat.type("\x04");
    EXPECT_EQ(chat.waitExit(), 0) << chat.screen();

    const std::string mind = home_.documents() + "/Vebix.mdd";
    const std::string bytes = home_.read(mind);
    const auto said = bytes.find(" hello\r\n");
    ASSERT_NE(said, std::string::npos) << bytes;
    const std::string rest = bytes.substr(bytes.rfind("\r\n", said) + 2);
    EXPECT_EQ(rest.rfind("Ann!", 0), 0u) << rest;
    // The reply follows the line, learned too.
    const auto replyAt = rest.find("\r\n") + 2;
    EXPECT_NE(rest.find(" <ai> ", replyAt), std::string::npos) << rest;

    Settings settings(QString::fromStdString(settingsFile()));
    EXPECT_EQ(settings.findString(Settings::Key::LastUserName).value_or(""), "Ann");
    EXPECT_EQ(settings.findString(Settings::Key::LastMindFile).value_or(""), mind);
    EXPECT_NE(home_.read(home_.home() + "/.local/state/vebix/history").find("hello"),
              std::string::npos);
    EXPECT_NE(chat.screen().find(kColourEscape), std::string::npos) << chat.screen();
}

TEST_F(ChatE2E, CtrlCAndCtrlDSaveAndColourFollowsNoColor) {
    struct Case {
        const char* name;
        const char* key;
        std::vector<std::string> env;
        bool colour;
    };
    const std::vector<Case> cases = {
        {"Ctrl-C", "\x03", {}, true},
        {"Ctrl-D, NO_COLOR", "\x04", {"NO_COLOR=1"}, false},
        {"Ctrl-C, NO_COLOR", "\x03", {"NO_COLOR=1"}, false},
        {"/quit", "/quit\r", {}, true},
    };
    for (const Case& c : cases) {
        const std::string mind = home_.write("mind.mdd", kSmallMind);
        PtySession chat({"chat", mind, "--name", "Bob"}, terminalEnv(c.env), home_.work());
        ASSERT_TRUE(chat.waitFor("Hi, Bob...")) << c.name;
        ASSERT_TRUE(chat.waitFor("<Bob>")) << c.name;
        chat.type("How are you today?\r");
        ASSERT_TRUE(chat.waitFor("<Mo>")) << c.name;
        ASSERT_TRUE(chat.waitFor("<Bob>")) << c.name;
        chat.type(c.key);
        // Ctrl-C saves, then ends as interrupted.
        EXPECT_EQ(chat.waitExit(), std::string(c.key) == "\x03" ? 130 : 0)
            << c.name << chat.screen();

        const std::vector<std::string> added = linesAfter(home_.read(mind), kSmallMind);
        // The opening line, when the mind opened, comes before the exchange.
        ASSERT_GE(added.size(), 2u) << c.name;
        EXPECT_TRUE(endsWith(added[added.size() - 2], " How are you today?")) << c.name;
        EXPECT_NE(added.back().find(" <ai> "), std::string::npos) << c.name;
        EXPECT_EQ(chat.screen().find(kColourEscape) != std::string::npos, c.colour)
            << c.name << chat.screen();
    }
}

// What is typed reaches the mind as typed: a line far longer than any buffer, bytes that are
// not UTF-8, a line found with Ctrl-R and sent with Enter, a Ctrl-D typed while the reply is
// still held, and the chat's own commands.
TEST_F(ChatE2E, TypedLinesArriveWhole) {
    const std::string longLine = [] {
        std::string line;
        // Past a megabyte: taken in blocks, not key by key, or it would not end in time.
        for (int i = 0; line.size() < 1024 * 1024 + 1; ++i)
            line += "word" + std::to_string(i) + " ";
        line.pop_back();
        return line;
    }();
    struct Case {
        const char* name;
        // Keys, each followed by the prompt that must show before the next are typed.
        std::vector<std::pair<std::string, std::string>> typed;
        const char* end;  // typed last, without waiting
        std::vector<std::string> learned;
        std::vector<std::string> notLearned;
        std::string twice = {};  // what two of the person's lines end with
    };
    const std::vector<Case> cases = {
        {"a long paste", {{longLine + "\r", "<Bob> "}}, "\x04", {" " + longLine}, {}},
        {"Latin-1", {{"caf\xe9 ol\xe9\r", "<Bob> "}}, "\x04", {" caf\xe9 ol\xe9"}, {}},
        {"Ctrl-R, Enter",
         {{"Hello sailor\r", "<Bob> "}, {"\x12sailo\r", "<Bob> "}},
         "\x04",
         {},
         {},
         " Hello sailor"},
        {"Ctrl-D typed ahead", {}, "How are you today?\r\x04", {" How are you today?"}, {}},
        {"commands",
         {{"/name Zed\r", "<Zed> "},
          {"//slash\r", "<Zed> "},
          {"/help\r", "<Zed> "},
          {"/save\r", "<Zed> "}},
         "/discard\r",
         {"Zed!", " /slash"},
         {"/help", "/save", "/name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mind = home_.write("mind.mdd", kSmallMind);
        PtySession chat({"chat", mind, "--name", "Bob", "--delay"}, terminalEnv({"NO_COLOR=1"}),
                        home_.work());
        ASSERT_TRUE(chat.waitFor("Hi, Bob..."));
        ASSERT_TRUE(chat.waitFor("<Bob>"));
        for (const auto& [keys, prompt] : c.typed) {
            chat.type(keys);
            ASSERT_TRUE(chat.waitFor(prompt));
        }
        chat.type(c.end);
        ASSERT_EQ(chat.waitExit(), 0) << chat.screen().substr(0, 2000);
        const std::string saved = home_.read(mind);
        const std::string added = saved.substr(std::min(saved.size(), kSmallMind.size()));
        for (const std::string& part : c.learned)
            EXPECT_NE(added.find(part + (part.back() == '!' ? "" : "\r\n")), std::string::npos)
                << part.substr(0, 80) << "\n"
                << added.substr(0, 2000);
        for (const std::string& part : c.notLearned)
            EXPECT_EQ(added.find(part), std::string::npos) << part;
        if (!c.twice.empty()) {
            int said = 0;
            for (const std::string& line : linesAfter(saved, kSmallMind))
                if (line.rfind("Bob!", 0) == 0 && endsWith(line, c.twice)) ++said;
            EXPECT_EQ(said, 2) << added;
        }
    }
}

TEST_F(ChatE2E, AFailedSaveAsksAndKeepsTheLines) {
    // The mind's place taken by a folder once the chat runs: no write can go there, whoever
    // the test runs as.
    struct Case {
        const char* name;
        std::string answers;  // typed after the question
        int status;
        bool rescued;  // the lines went to a rescue file, not to a file the person chose
        // Typed ahead: the answers come with a last line and the end of input in one go,
        // before the question is asked, as a fast typist or a paste gives them.
        bool ahead = false;
    };
    const std::string chosen = home_.path("minds/chosen.mdd");
    const std::vector<Case> cases = {
        {"nobody answers", "\x04", 1, true},
        {"an unknown answer, then end of input", "x\r\x04", 1, true},
        {"save as", "a\r" + chosen + "\r", 0, false},
        {"save as, typed ahead", "a\r" + chosen + "\r", 0, false, true},
        {"end of input typed ahead", "\x04", 1, true, true},
    };
    for (const Case& c : cases) {
        QDir(QString::fromStdString(home_.path("minds"))).removeRecursively();
        QDir().mkpath(QString::fromStdString(home_.path("minds")));
        const std::string mind = home_.write("minds/mind.mdd", kSmallMind);
        PtySession chat({"chat", mind, "--name", "Ann"}, terminalEnv(), home_.work());
        ASSERT_TRUE(chat.waitFor("<Ann>")) << c.name;
        chat.type("Hi.\r");
        ASSERT_TRUE(chat.waitFor("<Mo>")) << c.name;
        ASSERT_TRUE(chat.waitFor("<Ann>")) << c.name;
        ASSERT_TRUE(QDir().rename(QString::fromStdString(mind),
                                  QString::fromStdString(home_.path("minds/moved.mdd"))));
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(mind)));
        const std::string lastSaid = c.ahead ? "How are you today?" : "Hi.";
        if (c.ahead) {
            chat.type(lastSaid + "\r\x04" + c.answers);
        } else {
            chat.type("\x04");
        }
        ASSERT_TRUE(chat.waitFor("could not be saved")) << c.name;
        ASSERT_TRUE(chat.waitFor("[t/a/d]")) << c.name;
        if (!c.ahead) chat.type(c.answers);
        EXPECT_EQ(chat.waitExit(), c.status) << c.name << chat.screen();

        const QStringList rescues = QDir(QString::fromStdString(home_.path("minds")))
                                        .entryList({QStringLiteral("mind.rescued-*.mdd")});
        ASSERT_EQ(rescues.size(), c.rescued ? 1 : 0) << c.name << chat.screen();
        const std::string kept =
            c.rescued ? home_.path("minds/" + rescues.first().toStdString()) : chosen;
        if (c.rescued) {
            EXPECT_NE(chat.screen().find(kept), std::string::npos) << c.name << chat.screen();
        }
        const std::vector<std::string> added = linesAfter(home_.read(kept), kSmallMind);
        ASSERT_GE(added.size(), 2u) << c.name;
        EXPECT_TRUE(endsWith(added[added.size() - 2], " " + lastSaid)) << c.name;
        // The answers went to the question, not to the mind.
        EXPECT_EQ(countEndingWith(added, " a"), 0u) << c.name;
        EXPECT_EQ(countEndingWith(added, chosen), 0u) << c.name;
        if (!c.rescued) {
            Settings settings(QString::fromStdString(settingsFile()));
            EXPECT_EQ(settings.findString(Settings::Key::LastMindFile).value_or(""), chosen);
        }
    }
}

// A chat that ends without saving (a crash, a kill) leaves the lines said since the last save
// beside the mind, written as they were said; the next chat takes them back into the mind
// before it loads it, or, when the mind was written meanwhile, writes them to a rescue file.
TEST_F(ChatE2E, LinesOfAChatThatCrashedAreTakenBackByTheNext) {
    struct Case {
        const char* name;
        int signal;
        bool delay;        // killed while the reply is held: the line said is kept all the same
        bool mindWritten;  // another program appends to the mind before the next chat
    };
    const std::vector<Case> cases = {
        {"SIGSEGV", SIGSEGV, false, false},
        {"SIGABRT", SIGABRT, false, false},
        {"SIGKILL while the reply is held", SIGKILL, true, false},
        {"SIGKILL, then the mind written", SIGKILL, false, true},
    };
    const std::string minds = home_.path("minds");
    const std::string header = kSmallMind.substr(0, kSmallMind.find("$ 1001"));
    const std::string later = "$ 1005 $a Later.\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QString::fromStdString(minds)).removeRecursively();
        QDir().mkpath(QString::fromStdString(minds));
        const std::string mind = home_.write("minds/mind.mdd", kSmallMind);
        const std::string lot = home_.path("minds/.mind.mdd.unsaved");
        // Held, the reply is not awaited: a line the mind cannot say itself shows when the
        // person's is kept.
        const std::string second = c.delay ? "The ducks were out." : "How are you today?";
        {
            std::vector<std::string> args{"chat", mind, "--name", "Ann"};
            if (c.delay) args.push_back("--delay");
            PtySession chat(args, terminalEnv({"NO_COLOR=1"}), home_.work());
            ASSERT_TRUE(chat.waitFor("<Ann> "));
            chat.type("Hi.\r");
            ASSERT_TRUE(chat.waitFor("<Mo>"));
            ASSERT_TRUE(chat.waitFor("<Ann> "));
            chat.type(second + "\r");
            if (c.delay) {
                ASSERT_TRUE(waitForFileToHold(minds, lot, " " + second + "\r\n"));
            } else {
                ASSERT_TRUE(chat.waitFor("<Mo>"));
                ASSERT_TRUE(chat.waitFor("<Ann> "));
            }
            ASSERT_EQ(::kill(chat.pid(), c.signal), 0);
            const int status = chat.waitExit();
#ifdef VEBIX_SANITIZED
            // The sanitizer reports a SIGSEGV and ends the program itself.
            EXPECT_NE(status, 0);
#else
            EXPECT_EQ(status, 128 + c.signal);
#endif
        }
        ASSERT_EQ(home_.read(mind), kSmallMind) << "nothing was saved before the end";
        if (c.mindWritten) {
            QFile file(QString::fromStdString(mind));
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(later.data(), static_cast<qint64>(later.size()));
        }

        const RunResult next = run({"chat", mind, "--name", "Ann"}, terminalEnv(), home_.work());
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_NE(next.err.find("vebix chat: an earlier chat with this mind ended before"),
                  std::string::npos)
            << next.err;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(lot)));
        const QStringList rescues =
            QDir(QString::fromStdString(minds)).entryList({QStringLiteral("mind.rescued-*.mdd")});
        ASSERT_EQ(rescues.size(), c.mindWritten ? 1 : 0) << next.err;
        std::vector<std::string> kept;
        if (c.mindWritten) {
            const std::string rescue = home_.path("minds/" + rescues.first().toStdString());
            EXPECT_NE(next.err.find("written to " + rescue), std::string::npos) << next.err;
            EXPECT_EQ(home_.read(mind), kSmallMind + later);
            kept = linesAfter(home_.read(rescue), header);
        } else {
            EXPECT_NE(next.err.find("they are saved in the mind now"), std::string::npos)
                << next.err;
            kept = linesAfter(home_.read(mind), kSmallMind);
        }
        // Each line said once, each followed by its reply when that was given before the end.
        // (The mind may open with, or reply, the same words: its lines are told apart.)
        for (const std::string& said : {std::string("Hi."), second}) {
            auto byAnn = [&](const std::string& l) {
                return endsWith(l, " " + said) && l.find(" <ai> ") == std::string::npos;
            };
            EXPECT_EQ(std::count_if(kept.begin(), kept.end(), byAnn), 1) << said;
            const auto at = std::find_if(kept.begin(), kept.end(), byAnn);
            if (at == kept.end() || (c.delay && said != "Hi.")) continue;
            ASSERT_NE(at + 1, kept.end()) << said;
            EXPECT_NE((at + 1)->find(" <ai> "), std::string::npos) << *(at + 1);
        }
    }
}

TEST_F(ChatE2E, PipedLinesAreSaidWithNoEscapes) {
    const std::string mind = home_.write("mind.mdd", kSmallMind);
    {
        // With no terminal to ask, the name used last.
        Settings settings(QString::fromStdString(settingsFile()));
        settings.setString(Settings::Key::LastUserName, "Zed");
    }
    const RunResult r =
        run({"chat", mind}, terminalEnv(), home_.work(), "Hi.\nHow are you today?\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Hi, Zed...\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<Zed> Hi.\n<Mo> "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<Zed> How are you today?\n<Mo> "), std::string::npos) << r.out;
    const std::vector<std::string> added = linesAfter(home_.read(mind), kSmallMind);
    ASSERT_GE(added.size(), 4u);
    EXPECT_TRUE(endsWith(added[added.size() - 4], " Hi."));
    EXPECT_TRUE(endsWith(added[added.size() - 2], " How are you today?"));
}

TEST_F(ChatE2E, ANamedMindThatIsMissingIsAnError) {
    const RunResult r = run({"chat", home_.path("nowhere.mdd")}, terminalEnv(), home_.work());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("vebix chat: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("nowhere.mdd"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home_.path("nowhere.mdd"))));
}

}  // namespace
}  // namespace vebix::e2e
