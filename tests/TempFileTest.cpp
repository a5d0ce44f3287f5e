// The temporary file of an output file, watched at the moment it is created: whatever another
// process plants at the very name drawn, the names drawn, and an interrupt that comes right after
// the create. The tool's calls to open() reach this program's own open() first, which can act at
// that moment and then opens as the C library does. POSIX only.
#include "CutFileFixture.h"
#include "Interrupts.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <thread>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// What the next creates of a temporary file (a path holding ".d88cut-", opened with O_CREAT)
// meet. Set by a test before it cuts, cleared after.
enum class Plant { None, File, Link };
Plant g_plant = Plant::None; // planted at the name just before the first create, then None
int g_raiseAfterCreate = 0;  // a signal raised as soon as the create returned, if not 0
std::vector<std::string>* g_created = nullptr; // the names of the creates, if set
std::vector<int>* g_createModes = nullptr;     // the modes the creates asked for, if set
std::string g_victim;                          // a planted link's target

bool IsTempCreate(const char* path, int flags) {
    return (flags & O_CREAT) != 0 && std::strstr(path, ".d88cut-") != nullptr;
}

void PlantAt(const char* path) {
    if (g_plant == Plant::File) {
        const int fd = ::creat(path, 0644);
        if (fd >= 0) {
            const char text[] = "planted";
            (void)!::write(fd, text, sizeof text - 1);
            ::close(fd);
        }
    } else if (g_plant == Plant::Link) {
        (void)!::symlink(g_victim.c_str(), path);
    }
    g_plant = Plant::None;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    int mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, int);
        va_end(args);
    }
    using OpenFunction = int (*)(const char*, int, ...);
    static const auto realOpen = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    const bool temp = IsTempCreate(path, flags);
    if (temp) {
        if (g_created != nullptr) {
            g_created->push_back(path);
        }
        if (g_createModes != nullptr) {
            g_createModes->push_back(mode);
        }
        PlantAt(path);
    }
    const int fd = realOpen(path, flags, mode);
    if (temp && fd >= 0 && g_raiseAfterCreate != 0) {
        const int error = errno;
        ::raise(g_raiseAfterCreate);
        errno = error;
    }
    return fd;
}

namespace {

class TempFileTest : public CutFileTest {
protected:
    void TearDown() override {
        g_plant = Plant::None;
        g_raiseAfterCreate = 0;
        g_created = nullptr;
        g_createModes = nullptr;
        CutFileTest::TearDown();
    }
};

} // namespace

TEST_F(TempFileTest, NothingPlantedAtTheDrawnNameIsOpened) {
    // As if another process guessed the name: a file of its own, or a link to a file of the
    // user's, appears there just before the create. Neither is touched; another name is drawn.
    g_victim = m_images.Write("victim", ToBytes("the user's file"));
    for (const Plant plant : {Plant::File, Plant::Link}) {
        SCOPED_TRACE(plant == Plant::File ? "file" : "link");
        std::vector<std::string> created;
        g_created = &created;
        g_plant = plant;
        ASSERT_TRUE(Cut(0, 3328)) << m_err;
        g_created = nullptr;
        EXPECT_EQ(m_err, "");
        EXPECT_TRUE(BytesEqual(Expected(0, 3328), ReadFileBytes(m_work.Path() / "OUT")));
        ASSERT_EQ(created.size(), 2u);
        const fs::path planted = m_work.Path() / created[0];
        if (plant == Plant::File) {
            EXPECT_TRUE(BytesEqual(ToBytes("planted"), ReadFileBytes(planted)));
        } else {
            EXPECT_TRUE(fs::is_symlink(planted));
        }
        EXPECT_TRUE(BytesEqual(ToBytes("the user's file"), ReadFileBytes(g_victim)));
        EXPECT_EQ(WorkFiles(), (std::set<std::string>{"OUT", created[0]}));
        fs::remove(planted);
    }
}

TEST_F(TempFileTest, NamesAreDrawnAfreshAndUseAllTheirDigits) {
    // "OUT.d88cut-" and 16 hex digits, a different name each time, and every digit varies: a
    // name that can be foreseen can be planted in advance. A digit that is the same in all 32
    // random names happens once in 16^31 runs.
    std::vector<std::string> created;
    g_created = &created;
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(Cut(0, 256)) << m_err;
    }
    g_created = nullptr;
    ASSERT_EQ(created.size(), 32u);
    const std::string prefix = "OUT.d88cut-";
    std::set<std::string> distinct;
    std::vector<std::set<char>> digits(16);
    for (const std::string& name : created) {
        ASSERT_EQ(name.size(), prefix.size() + 16) << name;
        ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
        for (std::size_t i = 0; i < 16; ++i) {
            const char digit = name[prefix.size() + i];
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(digit)) && !std::isupper(digit))
                << name;
            digits[i].insert(digit);
        }
        distinct.insert(name);
    }
    EXPECT_EQ(distinct.size(), created.size());
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_GT(digits[i].size(), 1u) << "digit " << i << " is the same in every name";
    }
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
}

TEST_F(TempFileTest, ReplacementIsNeverOpenToMoreThanTheFileItReplaces) {
    // A file the user keeps to themselves: its new contents must not be readable by others for a
    // moment, as they would be if the file were created 0666 less the umask and narrowed after.
    // Another process that opens it in that moment keeps reading it.
    const std::string out = m_work.Write("OUT", ToBytes("old out"));
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    std::vector<int> modes;
    g_createModes = &modes;
    ASSERT_TRUE(Cut(0, 256)) << m_err;
    g_createModes = nullptr;
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0] & ~0600, 0) << std::oct << modes[0];
    struct stat status {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << std::oct << status.st_mode;
}

TEST_F(TempFileTest, InterruptRightAfterTheCreateLeavesNoFile) {
    // In a child process with the tool's handlers: SIGTERM comes the moment the temporary file
    // exists, before the handler can know its name unless the create and the naming happen in
    // one span with interrupts held. The process must end by SIGTERM, and leave the earlier
    // file and nothing else.
    m_work.Write("OUT", ToBytes("old out"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        InstallInterruptHandlers();
        g_raiseAfterCreate = SIGTERM;
        _exit(CutFile("OUT", 0, 0, 0, 1, 1, 0, 3328) ? 0 : 3);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the child did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "status " << status << (WIFEXITED(status) ? ", exited" : "");
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
    EXPECT_TRUE(BytesEqual(ToBytes("old out"), ReadFileBytes(m_work.Path() / "OUT")));
}
