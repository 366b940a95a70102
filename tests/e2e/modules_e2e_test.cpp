// The window and the chat room are modules the program opens only when they are wanted. Bot
// mode, help and the terminal's commands load no library of the desktop or the network (the
// dynamic loader's own account of what it loads says so), and still work where the modules
// are missing; the window and the chat room, asked for where they are missing, say so in one
// line and end with status 1.
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "scratchfolder.h"

#include <string>

namespace vebix {
namespace {

struct Outcome {
    bool normalExit = false;
    int exitCode = -1;
    std::string err;
};

class ModulesE2E : public e2e::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // A copy of the program alone, without the modules the build puts beside it.
        ASSERT_TRUE(QDir(tmp_.path()).mkpath("alone"));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(VEBIX_EXE), path("alone/vebix")));
        write(path("work/UDLPX.NFO"),
              "2\r\n0\r\nvebix\r\nMo\r\nmind=" + path("mind.mdd").toStdString() + "\r\n");
        write(path("mind.mdd"),
              "1.2 1.2 \"Mo\"\r\napp=Vebix\r\n\r\n$ 1001 $a Hi.\r\n$ 1002 $b Hello there.\r\n");
    }

    // Runs program with arguments in work/, with no display; extraEnv adds NAME=VALUE.
    Outcome run(const QString& program, const QStringList& arguments,
                const QString& extraEnv = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("home/.config"));
        if (!extraEnv.isEmpty()) env.insert(extraEnv.section('=', 0, 0), extraEnv.section('=', 1));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(path("work"));
        p.start(program, arguments);
        Outcome out;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "vebix did not end";
            return out;
        }
        out.normalExit = p.exitStatus() == QProcess::NormalExit;
        out.exitCode = p.exitCode();
        out.err = p.readAllStandardError().toStdString();
        return out;
    }
};

// Every library the dynamic loader opened for a run of the built program (LD_DEBUG=libs lists
// them), bot mode and --help alike: none of the desktop's or the network's.
TEST_F(ModulesE2E, BotModeAndHelpLoadNoLibraryOfTheDesktopOrTheNetwork) {
    struct Case {
        const char* label;
        QStringList arguments;
        bool botMode;
    };
    const Case cases[] = {{"bot mode", {}, true}, {"--help", {"--help"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.botMode) write(path("work/CHAT.MSG"), "Ann\r\nHi there\r\n");
        const Outcome out = run(QString::fromUtf8(VEBIX_EXE), c.arguments, "LD_DEBUG=libs");
        EXPECT_TRUE(out.normalExit);
        EXPECT_EQ(out.exitCode, 0) << out.err;
        // The account names the C++ library the program needs, so it is there to be read.
        EXPECT_NE(out.err.find("libstdc++"), std::string::npos) << out.err;
        for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6Network", "libX11"})
            EXPECT_EQ(out.err.find(library), std::string::npos) << library;
        // Bot mode answered: the request became the reply.
        if (c.botMode) {
            EXPECT_NE(read(path("work/CHAT.MSG")), "Ann\r\nHi there\r\n");
        }
    }
}

// Where the modules are missing, bot mode answers as ever; the window and the chat room say in
// one line that they are not installed.
TEST_F(ModulesE2E, WithoutTheModulesBotModeAnswersAndTheOthersSaySo) {
    write(path("work/CHAT.MSG"), "Ann\r\nHi there\r\n");
    const Outcome bot = run(path("alone/vebix"), {});
    EXPECT_TRUE(bot.normalExit);
    EXPECT_EQ(bot.exitCode, 0) << bot.err;
    const std::string reply = read(path("work/CHAT.MSG"));
    EXPECT_TRUE(reply.size() > 2 && reply.ends_with("\r\n") && reply != "Ann\r\nHi there\r\n")
        << reply;

    ASSERT_TRUE(QFile::remove(path("work/CHAT.MSG")));
    struct Case {
        const char* label;
        QStringList arguments;
        std::string says;
    };
    const Case cases[] = {
        {"window", {}, "vebix: the window is not installed (cannot find vebix-window.so"},
        {"chat room",
         {"irc", "--help"},
         "vebix irc: the chat room is not installed (cannot find "
         "vebix-irc.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome out = run(path("alone/vebix"), c.arguments);
        EXPECT_TRUE(out.normalExit);
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_TRUE(out.err.starts_with(c.says)) << out.err;
        EXPECT_EQ(out.err.find('\n'), out.err.size() - 1) << out.err;  // one line
    }
}

}  // namespace
}  // namespace vebix
