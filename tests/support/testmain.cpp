#include "dialogservice.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Whether a file name gtest recorded is one of the named sources (paths from the project's root).
bool definedIn(const char* file, const std::vector<std::string>& sources)
{
    const std::string path = file ? file : "";
    for (const std::string& source : sources) {
        if (path == source)
            return true;
        if (path.size() > source.size() && path.compare(path.size() - source.size(), source.size(), source) == 0 &&
            path[path.size() - source.size() - 1] == '/')
            return true;
    }
    return false;
}

// gtest's own pattern rule: '*' any run of characters, '?' one character.
bool globMatches(const char* pattern, const char* text)
{
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*')
        return globMatches(pattern + 1, text) || (*text != '\0' && globMatches(pattern, text + 1));
    return *text != '\0' && (*pattern == '?' || *pattern == *text) && globMatches(pattern + 1, text + 1);
}

bool anyMatches(const std::string& patterns, const std::string& name)
{
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(':', start);
        if (end == std::string::npos)
            end = patterns.size();
        if (globMatches(patterns.substr(start, end - start).c_str(), name.c_str()))
            return true;
        start = end + 1;
    }
    return false;
}

// Whether a test passes a filter given on the command line (positive patterns, then '-' negative).
bool passesFilter(const std::string& filter, const std::string& name)
{
    const size_t dash = filter.find('-');
    const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    return (positive.empty() || anyMatches(positive, name)) && (negative.empty() || !anyMatches(negative, name));
}

// One program holds the tests of an area; a group runs only the tests its own sources define
// (--kvt-sources=a_test.cpp,b_test.cpp): a whole suite where all of it is the group's, else its
// tests by name. A group that selects nothing, or names a test source that defines nothing, fails.
bool selectGroup(const std::vector<std::string>& sources)
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    const std::string userFilter = GTEST_FLAG_GET(filter);
    std::map<std::string, int> perSource;
    std::string filter;
    int selected = 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        std::vector<std::string> names;
        int ours = 0;
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!definedIn(info.file(), sources))
                continue;
            ++ours;
            for (const std::string& source : sources)
                if (definedIn(info.file(), {source}))
                    ++perSource[source];
            const std::string name = std::string(suite.name()) + "." + info.name();
            if (passesFilter(userFilter, name))
                names.push_back(name);
        }
        if (names.empty())
            continue;
        selected += int(names.size());
        if (!filter.empty())
            filter += ':';
        if (ours == suite.total_test_count() && int(names.size()) == ours) {
            filter += std::string(suite.name()) + ".*";
            continue;
        }
        for (size_t i = 0; i < names.size(); ++i)
            filter += (i ? ":" : "") + names[i];
    }
    bool ok = true;
    for (const std::string& source : sources) {
        if (perSource[source] == 0) {
            std::fprintf(stderr, "testmain: %s defines no test of this program\n", source.c_str());
            ok = false;
        }
    }
    if (selected == 0) {
        std::fprintf(stderr, "testmain: no test selected for --kvt-sources\n");
        ok = false;
    }
    GTEST_FLAG_SET(filter, filter);
    return ok;
}

// Takes --kvt-sources=<list> out of the arguments; false when it is absent.
bool takeSources(int& argc, char** argv, std::vector<std::string>& sources)
{
    static const char kOption[] = "--kvt-sources=";
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        found = true;
        std::string list = argv[i] + sizeof kOption - 1;
        size_t start = 0;
        while (start < list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                sources.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    argv[kept] = nullptr;
    argc = kept;
    return found;
}

// No message box of any test comes up under a window that stays on top of the others (the Wait
// window, the upgrade's windows): the boxes' service records each one that did, and the test that
// showed it fails.
class NoBoxCovered : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { before_ = ScriptedDialogService::covered(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (ScriptedDialogService::covered() != before_)
            ADD_FAILURE() << ScriptedDialogService::covered() - before_
                          << " message box(es) came up under a window that stays on top";
    }
    int before_ = 0;
};

// The threads of this process besides the calling one (-1 when that cannot be read).
int otherThreads()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count - 1;
}

// The leak check at exit stops every thread of the process to read its stack. Qt's threads are
// detached: one told finished may still be ending then, and the checker's tracer can crash on it
// (a failed group whose tests all passed). They are let end first; a thread that stays is not
// waited for long.
void letThreadsEnd()
{
    for (int i = 0; i < 400 && otherThreads() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int runTests(int argc, char** argv)
{
    std::vector<std::string> sources;
    const bool group = takeSources(argc, argv, sources);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    // The machine's own suspend notices never reach a test: the system bus is one that is not there.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + home.path() + "/no-system-bus").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests check the toolkit's locale texts letter for letter (short date M/d/yyyy, long time
    // h:mm:ss AP), so they run in the locale those texts are written for, whatever the caller's:
    // the system locale is read from the environment once, when the application starts. The
    // programs a test starts (the emulator, the program itself) run in it too.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    ScriptedDialogService dialogs;
    DialogService::install(&dialogs);
    ::testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new NoBoxCovered);
    if (group && !selectGroup(sources)) {
        DialogService::install(nullptr);
        return 1;
    }
    const int rc = RUN_ALL_TESTS();
    DialogService::install(nullptr);
    return rc;
}

}  // namespace

// Every test process runs against its own settings and data folders and a scripted dialog
// service, so nothing blocks on a window and nothing touches the user's files.
int main(int argc, char** argv)
{
    // The application (and the thread pool it stops) is gone before the threads are let end.
    const int rc = runTests(argc, argv);
    letThreadsEnd();
    return rc;
}
