// The temporary file of an output file, watched at the moment it is created: whatever another
// process plants at the very name drawn, the names drawn, what it is open to, and an interrupt
// that comes right after the create. The tool's calls to open(), fsetxattr() and ioctl() reach
// this program's own first, which can act at that moment and then call the C library's. POSIX
// only.
#include "CutFileFixture.h"
#include "Interrupts.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <map>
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
bool g_failAttributeSet = false;               // every fsetxattr() fails with EIO
bool g_failFlagSet = false;                    // every FS_IOC_SETFLAGS ioctl() fails with EIO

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

#ifdef __linux__
extern "C" int fsetxattr(int fd, const char* attribute, const void* value, size_t size, int flags) {
    using SetFunction = int (*)(int, const char*, const void*, size_t, int);
    static const auto realSet = reinterpret_cast<SetFunction>(dlsym(RTLD_NEXT, "fsetxattr"));
    if (g_failAttributeSet) {
        errno = EIO;
        return -1;
    }
    return realSet(fd, attribute, value, size, flags);
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    using IoctlFunction = int (*)(int, unsigned long, ...);
    static const auto realIoctl = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    if (g_failFlagSet && request == static_cast<unsigned long>(FS_IOC_SETFLAGS)) {
        errno = EIO;
        return -1;
    }
    return realIoctl(fd, request, argument);
}
#endif

namespace {

class TempFileTest : public CutFileTest {
protected:
    void TearDown() override {
        g_plant = Plant::None;
        g_raiseAfterCreate = 0;
        g_created = nullptr;
        g_createModes = nullptr;
        g_failAttributeSet = false;
        g_failFlagSet = false;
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

namespace {

// How many characters all of `names` share at their start.
std::size_t SharedStart(const std::vector<std::string>& names) {
    const auto [first, last] = std::minmax_element(names.begin(), names.end());
    return static_cast<std::size_t>(
        std::mismatch(first->begin(), first->end(), last->begin(), last->end()).first -
        first->begin());
}

} // namespace

TEST_F(TempFileTest, NamesAreUniqueBesideTheOutputAndUnforeseeable) {
    // What a name must do, whatever its spelling: lie in the output's directory, so that the
    // rename stays on its file system; never be the output's name or another run's (each is
    // drawn afresh); and give no clue to the next: a name that can be foreseen can be planted in
    // advance (what is planted at a name drawn is never opened: NothingPlantedAtTheDrawnName...).
    std::vector<std::string> created;
    g_created = &created;
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(Cut(0, 256)) << m_err;
    }
    g_created = nullptr;
    ASSERT_EQ(created.size(), 32u);
    for (const std::string& name : created) {
        EXPECT_EQ(fs::absolute(name).parent_path(), fs::current_path()) << name;
        EXPECT_NE(fs::path(name).filename(), "OUT") << name;
    }
    EXPECT_EQ(std::set<std::string>(created.begin(), created.end()).size(), created.size());
    // The part that varies: what lies between the start and the end all names share. It has
    // room for 64 random bits in any of the usual spellings (16 hex digits, 11 of base 64), and
    // one name differs from the one before at most of its places, as random draws do (a counter
    // or a clock changes a few places at its end; half of the bits stuck, half the places).
    std::vector<std::string> reversed;
    for (const std::string& name : created) {
        reversed.emplace_back(name.rbegin(), name.rend());
    }
    const std::size_t start = SharedStart(created);
    const std::size_t end = SharedStart(reversed);
    std::size_t places = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < created.size(); ++i) {
        const std::string varying = created[i].substr(start, created[i].size() - start - end);
        EXPECT_GE(varying.size(), 10u) << created[i];
        if (i > 0) {
            const std::string before =
                created[i - 1].substr(start, created[i - 1].size() - start - end);
            places += std::max(varying.size(), before.size());
            for (std::size_t at = 0; at < std::min(varying.size(), before.size()); ++at) {
                differing += varying[at] != before[at] ? 1 : 0;
            }
        }
    }
    EXPECT_GT(differing * 4, places * 3) << differing << " of " << places << " places differ";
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

namespace {

unsigned StatusOf(const fs::path& path, struct stat& status) {
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return static_cast<unsigned>(status.st_mode & 07777);
}

} // namespace

TEST_F(TempFileTest, ReplacementKeepsTheOwnerAndGroupWhenRunAsRoot) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give the earlier file to another user and group";
    }
    // root cutting into a user's directory: the user's file stays the user's, in its group,
    // and is never open to root's group or anyone else on the way.
    const std::string out = m_work.Write("OUT", ToBytes("old out"));
    ASSERT_EQ(chown(out.c_str(), 54321, 12345), 0);
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    std::vector<int> modes;
    g_createModes = &modes;
    ASSERT_TRUE(Cut(0, 256)) << m_err;
    g_createModes = nullptr;
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0] & 077, 0) << std::oct << modes[0];
    struct stat status {};
    EXPECT_EQ(StatusOf(out, status), 0640u) << std::oct << status.st_mode;
    EXPECT_EQ(status.st_uid, 54321u);
    EXPECT_EQ(status.st_gid, 12345u);
    EXPECT_TRUE(BytesEqual(Expected(0, 256), ReadFileBytes(out)));
}

#ifdef __linux__

TEST_F(TempFileTest, LookingAtTheEarlierFileNeverOpensIt) {
    // A program watching the file (an indexer, a sync client) or holding a lease on it (Samba)
    // sees it replaced, never opened or written in place.
    const std::string out = m_work.Write("OUT", ToBytes("old out"));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, out.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MODIFY), 0);
    ASSERT_TRUE(Cut(0, 256)) << m_err;
    alignas(inotify_event) char events[4096];
    std::uint32_t seen = 0;
    for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            seen |= event->mask;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    EXPECT_EQ(seen & (IN_OPEN | IN_CLOSE_WRITE | IN_MODIFY), 0u) << std::hex << seen;
    EXPECT_TRUE(BytesEqual(Expected(0, 256), ReadFileBytes(out)));
}

namespace {

// A POSIX ACL as Linux keeps it in an extended attribute: version 2, then entries of tag,
// permissions and id, little-endian, sorted by tag and id.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
constexpr std::uint16_t kOwnerEntry = 0x01, kUserEntry = 0x02, kGroupEntry = 0x04,
                        kMaskEntry = 0x10, kOtherEntry = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
constexpr std::uint32_t kDaemon = 1; // the user daemon on Debian

std::string AclBytes(const std::vector<AclEntry>& entries) {
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    put(2, 4);
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// The access ACL of `path`, or "" when it has none.
std::string AccessAcl(const fs::path& path) {
    char value[1024];
    const ssize_t size = lgetxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    EXPECT_TRUE(size >= 0 || errno == ENODATA) << std::strerror(errno);
    return size > 0 ? std::string(value, static_cast<std::size_t>(size)) : "";
}

// 0600 and the user daemon may read: 0640 in the mode bits, yet the owning group may not.
const std::string kDaemonReads = AclBytes({{kOwnerEntry, 6, kNoId},
                                           {kUserEntry, 4, kDaemon},
                                           {kGroupEntry, 0, kNoId},
                                           {kMaskEntry, 4, kNoId},
                                           {kOtherEntry, 0, kNoId}});
// What a directory gives every new file: the user daemon may do anything.
const std::string kDaemonDefault = AclBytes({{kOwnerEntry, 7, kNoId},
                                             {kUserEntry, 7, kDaemon},
                                             {kGroupEntry, 5, kNoId},
                                             {kMaskEntry, 7, kNoId},
                                             {kOtherEntry, 0, kNoId}});

struct AclCase {
    const char* what;
    unsigned oldMode;
    std::string oldAcl;       // the earlier file's, or ""
    std::string directoryAcl; // the directory's default ACL, or ""
    bool aclSetFails;
    unsigned mode; // the new file's
    std::string acl;
};

D88CUT_PRINTS_AS_WHAT(AclCase)

using ReplacedAcls = CaseTable<TempFileTest, AclCase>;

} // namespace

TEST_P(ReplacedAcls, AreThoseOfTheEarlierFileOrNarrower) {
    const AclCase& c = GetParam();
    const std::string out = m_work.Write("OUT", ToBytes("old out"));
    ASSERT_EQ(chmod(out.c_str(), c.oldMode), 0);
    if (!c.oldAcl.empty() && setxattr(out.c_str(), "system.posix_acl_access", c.oldAcl.data(),
                                      c.oldAcl.size(), 0) != 0) {
        if (errno == ENOTSUP) {
            GTEST_SKIP() << "the scratch directory's file system keeps no ACLs";
        }
        FAIL() << "cannot set the ACL: " << std::strerror(errno);
    }
    if (!c.directoryAcl.empty() && setxattr(m_work.Path().c_str(), "system.posix_acl_default",
                                            c.directoryAcl.data(), c.directoryAcl.size(), 0) != 0) {
        if (errno == ENOTSUP) {
            GTEST_SKIP() << "the scratch directory's file system keeps no ACLs";
        }
        FAIL() << "cannot set the default ACL: " << std::strerror(errno);
    }
    g_failAttributeSet = c.aclSetFails;
    ASSERT_TRUE(Cut(0, 256)) << m_err;
    g_failAttributeSet = false;
    EXPECT_EQ(m_err, "");
    struct stat status {};
    EXPECT_EQ(StatusOf(out, status), c.mode) << std::oct << status.st_mode;
    EXPECT_EQ(AccessAcl(out), c.acl);
    EXPECT_TRUE(BytesEqual(Expected(0, 256), ReadFileBytes(out)));
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedAcls,
    ::testing::Values(AclCase{"the earlier file's ACL is kept", 0600, kDaemonReads, "", false, 0640,
                              kDaemonReads},
                      // A plain create keeps the earlier file's ACL, not the directory's default.
                      AclCase{"a directory's default ACL is not added", 0640, "", kDaemonDefault,
                              false, 0640, ""},
                      AclCase{"an ACL that cannot be set leaves only the owner's bits", 0600,
                              kDaemonReads, "", true, 0600, ""}),
    NamedByWhat());

namespace {

// The user attributes (user.*) of `path` and their values.
std::map<std::string, std::string> UserAttributes(const fs::path& path) {
    char names[4096];
    const ssize_t size = llistxattr(path.c_str(), names, sizeof names);
    EXPECT_GE(size, 0) << std::strerror(errno);
    std::map<std::string, std::string> attributes;
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const std::string name = names + at;
        if (name.rfind("user.", 0) != 0) {
            continue;
        }
        char value[1024];
        const ssize_t length = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        EXPECT_GE(length, 0) << name << ": " << std::strerror(errno);
        attributes[name] =
            std::string(value, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    }
    return attributes;
}

// What a user or a program keeps beside a file's contents: a note, binary bytes, an empty value.
const std::map<std::string, std::string> kUserAttributes = {
    {"user.note", "the set's Disk A"},
    {"user.bytes", std::string("\0\x01\xFF", 3)},
    {"user.empty", ""},
};

struct AttributeCase {
    const char* what;
    bool setFails;
    unsigned mode; // the new file's, the earlier one's being 0640
    std::map<std::string, std::string> attributes;
};

D88CUT_PRINTS_AS_WHAT(AttributeCase)

using ReplacedAttributes = CaseTable<TempFileTest, AttributeCase>;

} // namespace

TEST_P(ReplacedAttributes, AreThoseOfTheEarlierFileOrAccessNarrows) {
    const AttributeCase& c = GetParam();
    const std::string out = m_work.Write("OUT", ToBytes("old out"));
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    for (const auto& [name, value] : kUserAttributes) {
        if (setxattr(out.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
            if (errno == ENOTSUP || errno == EPERM) {
                GTEST_SKIP() << "the scratch directory's file system keeps no user attributes ("
                             << std::strerror(errno) << ")";
            }
            FAIL() << "cannot set " << name << ": " << std::strerror(errno);
        }
    }
    g_failAttributeSet = c.setFails;
    ASSERT_TRUE(Cut(0, 256)) << m_err;
    g_failAttributeSet = false;
    EXPECT_EQ(m_err, "");
    struct stat status {};
    EXPECT_EQ(StatusOf(out, status), c.mode) << std::oct << status.st_mode;
    EXPECT_EQ(UserAttributes(out), c.attributes);
    EXPECT_TRUE(BytesEqual(Expected(0, 256), ReadFileBytes(out)));
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedAttributes,
    ::testing::Values(AttributeCase{"every user attribute is kept", false, 0640, kUserAttributes},
                      AttributeCase{"an attribute that cannot be set leaves only the owner's bits",
                                    true,
                                    0600,
                                    {}}),
    NamedByWhat());

TEST_F(TempFileTest, ReplacementDropsFileCapabilities) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file capabilities";
    }
    // The kernel takes a file's capabilities away when new contents are written into it, as it
    // takes setuid: the new contents must not be run with the old contents' privileges, so the
    // attributes are carried before the contents are written. A version 2 set:
    // CAP_NET_BIND_SERVICE permitted and effective.
    const std::string out = m_work.Write("OUT", ToBytes("old out"));
    const unsigned char capabilities[20] = {0x01, 0, 0, 0x02, 0x00, 0x04};
    if (setxattr(out.c_str(), "security.capability", capabilities, sizeof capabilities, 0) != 0) {
        GTEST_SKIP() << "the scratch directory's file system keeps no file capabilities ("
                     << std::strerror(errno) << ")";
    }
    struct stat status {};
    const unsigned mode = StatusOf(out, status);
    ASSERT_TRUE(Cut(0, 256)) << m_err;
    EXPECT_EQ(m_err, "");
    char value[64];
    EXPECT_LT(lgetxattr(out.c_str(), "security.capability", value, sizeof value), 0);
    EXPECT_EQ(errno, ENODATA) << std::strerror(errno);
    EXPECT_EQ(StatusOf(out, status), mode) << std::oct << status.st_mode;
    EXPECT_TRUE(BytesEqual(Expected(0, 256), ReadFileBytes(out)));
}

namespace {

// The inode flags of `path` (FS_IOC_GETFLAGS), or -1 where its file system has none.
int InodeFlags(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int flags = -1;
    if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        flags = -1;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return flags;
}

} // namespace

TEST_F(TempFileTest, ReplacementKeepsTheNoDumpFlagOrAccessNarrows) {
    // `chattr +d`: backups pass the file by. A plain create into the earlier file keeps it, and
    // so does the replacement; where it cannot be set, only the owner's bits are kept.
    for (const bool setFails : {false, true}) {
        SCOPED_TRACE(setFails ? "the flag cannot be set" : "the flag is set");
        const std::string out = m_work.Write("OUT", ToBytes("old out"));
        ASSERT_EQ(chmod(out.c_str(), 0640), 0);
        const int flags = InodeFlags(out);
        const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int wanted = flags | FS_NODUMP_FL;
        const bool set = flags >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
        ::close(fd);
        if (!set) {
            GTEST_SKIP() << "the scratch directory's file system keeps no inode flags";
        }
        g_failFlagSet = setFails;
        ASSERT_TRUE(Cut(0, 256)) << m_err;
        g_failFlagSet = false;
        EXPECT_EQ(m_err, "");
        struct stat status {};
        EXPECT_EQ(StatusOf(out, status), setFails ? 0600u : 0640u) << std::oct << status.st_mode;
        EXPECT_EQ((InodeFlags(out) & FS_NODUMP_FL) != 0, !setFails) << std::hex << InodeFlags(out);
        EXPECT_TRUE(BytesEqual(Expected(0, 256), ReadFileBytes(out)));
        EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
    }
}

#endif

// --- Interrupts --------------------------------------------------------------------------------

namespace {

struct SignalCase {
    const char* what;
    int sig;
};

D88CUT_PRINTS_AS_WHAT(SignalCase)

// Every signal whose default action ends a process, but the uncatchable SIGKILL and SIGSTOP
// and the SIGPIPE and SIGXFSZ the tool ignores.
std::vector<SignalCase> EndingSignalCases() {
    return {
        {"SIGHUP", SIGHUP},     {"SIGINT", SIGINT},           {"SIGQUIT", SIGQUIT},
        {"SIGILL", SIGILL},     {"SIGTRAP", SIGTRAP},         {"SIGABRT", SIGABRT},
        {"SIGBUS", SIGBUS},     {"SIGFPE", SIGFPE},           {"SIGUSR1", SIGUSR1},
        {"SIGSEGV", SIGSEGV},   {"SIGUSR2", SIGUSR2},         {"SIGALRM", SIGALRM},
        {"SIGTERM", SIGTERM},   {"SIGXCPU", SIGXCPU},         {"SIGVTALRM", SIGVTALRM},
        {"SIGPROF", SIGPROF},   {"SIGSYS", SIGSYS},
#ifdef __linux__
        {"SIGIO", SIGIO},       {"SIGSTKFLT", SIGSTKFLT},     {"SIGPWR", SIGPWR},
#endif
#ifdef SIGRTMIN
        {"SIGRTMIN", SIGRTMIN}, {"SIGRTMIN_1", SIGRTMIN + 1}, {"SIGRTMAX", SIGRTMAX},
#endif
    };
}

volatile std::sig_atomic_t g_delivered = 0;

} // namespace

extern "C" void NoteDelivered(int) {
    g_delivered = 1;
}

namespace {

// Whether a raised `sig` reaches the program at all: qemu-user keeps the top real-time signal
// for itself and drops it when the program raises it, so there the case cannot be run. Leaves
// the signal at its default action.
bool Delivered(int sig) {
    g_delivered = 0;
    signal(sig, NoteDelivered);
    raise(sig);
    signal(sig, SIG_DFL);
    return g_delivered != 0;
}

class EndingSignals : public TempFileTest, public ::testing::WithParamInterface<SignalCase> {
protected:
    // Cuts OUT in a child process with the tool's handlers, the signal raised the moment the
    // temporary file exists: before the handler can know its name unless the create and the
    // naming happen in one span with interrupts held. With `ignored`, the signal is ignored
    // before the handlers are installed, as nohup does. Returns the child's wait status; exit
    // status 4 says a handler was in place before the tool's (a sanitizer's), 5 that the signal
    // cannot be raised here at all.
    int CutInChild(bool ignored) {
        m_work.Write("OUT", ToBytes("old out"));
        const int sig = GetParam().sig;
        const pid_t child = fork();
        EXPECT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // No core file in the working directory, which must hold OUT alone.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            struct sigaction before {};
            sigaction(sig, nullptr, &before);
            if (before.sa_handler != SIG_DFL) {
                _exit(4);
            }
            if (!Delivered(sig)) {
                _exit(5);
            }
            if (ignored) {
                signal(sig, SIG_IGN);
            }
            InstallInterruptHandlers();
            g_raiseAfterCreate = sig;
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
        return status;
    }
};

constexpr char kHandledBefore[] = "a handler of the test program's runtime (a sanitizer's) has "
                                  "the signal, and the tool leaves it there";
constexpr char kNotDelivered[] = "the signal never reaches the program here (qemu-user keeps "
                                 "the top real-time signal for itself)";

} // namespace

TEST_P(EndingSignals, RightAfterTheCreateLeaveNoFile) {
    // The process ends by the signal, as its default action would end it, and leaves the
    // earlier file and nothing else.
    const int status = CutInChild(false);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4) {
        GTEST_SKIP() << kHandledBefore;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 5) {
        GTEST_SKIP() << kNotDelivered;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().sig)
        << "status " << status << (WIFEXITED(status) ? ", exited" : "");
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
    EXPECT_TRUE(BytesEqual(ToBytes("old out"), ReadFileBytes(m_work.Path() / "OUT")));
}

TEST_P(EndingSignals, IgnoredAtStartStayIgnored) {
    // As under nohup: the signal changes nothing, and the file is cut.
    const int status = CutInChild(true);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4) {
        GTEST_SKIP() << kHandledBefore;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 5) {
        GTEST_SKIP() << kNotDelivered;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"OUT"});
    EXPECT_TRUE(BytesEqual(Expected(0, 3328), ReadFileBytes(m_work.Path() / "OUT")));
}

INSTANTIATE_TEST_SUITE_P(Table, EndingSignals, ::testing::ValuesIn(EndingSignalCases()),
                         [](const auto& info) { return std::string(info.param.what); });
