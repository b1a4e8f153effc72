/*
 * Loads and stores the configuration file and keeps the outcome and error text of the last
 * attempt. Load checks the signature and lets the root read its fields, noting whether the
 * resolved target is writable and, optionally, which long texts it cut. Store writes to a uniquely
 * named temporary file beside the resolved target, copies its permissions, syncs, renames it over
 * the target and syncs the folder. PreserveDamaged copies the file to a timestamped name, and
 * RemoveStaleTempFiles deletes temporary files whose writing process is gone. m_readOnly is set
 * only by Load.
 */
#include "config/SysDataFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "base/PathJoin.h"
#include "config/Archive.h"

namespace {

std::string ErrnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Stores go to the file a symbolic link points at, so that the link stays.
std::string ResolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    // When the path cannot be resolved, as for a missing file, the path itself is used, so a first
    // store creates the file at m_path.
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens a new, uniquely named file next to target. O_EXCL keeps two
// concurrent stores from sharing a temporary file; mode 0666 lets the
// umask apply as for any new file.
int CreateTempFile(const std::string& target, std::string& tempPath) {
    // Shared by every call; together with the pid and a random value it gives each attempt a
    // different name.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%08x", static_cast<int>(::getpid()),
                      counter++, static_cast<unsigned>(random()));
        tempPath = target + suffix;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash retries; any other error returns at once with errno set, and 100
        // clashes in a row end with EEXIST.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Best effort: the data itself is already on disk; this makes the
        // new name survive a power cut as well.
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

CSysDataFile::CSysDataFile(std::string programFolder, bool createFolders)
    : m_sysData(programFolder), m_path(JoinPath(programFolder, fileName)) {
    if (createFolders) {
        m_sysData.m_general.CreateFolders();
    }
}

void CSysDataFile::SetOutcome(EOutcome outcome, std::string error) {
    m_lastOutcome = outcome;
    m_lastError = std::move(error);
}

int CSysDataFile::Load() {
    SetOutcome(done);
    m_readOnly = false;
    int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // Only a missing file means a first start; any other failure is a file
        // that exists and must not be replaced by defaults.
        SetOutcome(error == ENOENT ? notOpened : unreadable, ErrnoText(m_path, error));
        return 1;
    }
    struct stat st {};
    // Opening a directory read-only succeeds, so it is rejected here as unreadable instead of
    // failing later as a broken archive.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetOutcome(unreadable, ErrnoText(m_path, EISDIR));
        return 1;
    }
    // Tests the resolved target, the file Store replaces; any failure of access counts as
    // read-only.
    m_readOnly = ::access(ResolveTarget(m_path).c_str(), W_OK) != 0;
    try {
        CArchive archive(fd, CArchive::load);
        // Emptied on every load, so CutTextCount reports only this load; with cutting off, nothing
        // is recorded.
        m_longTexts.Clear();
        archive.SetLongTexts(m_cutLongTexts ? &m_longTexts : nullptr);
        std::string first = archive.ReadString();
        if (first == signature && archive.BytesRemainInBuffer()) {
            m_sysData.Serialize(archive);
        } else {
            SetOutcome(notConfig, m_path + ": not a configuration file");
        }
        archive.Close();
    } catch (const CArchiveException& e) {
        ::close(fd);
        // The only path returning 0: reading stopped part way, unlike a missing, unreadable or
        // foreign file.
        SetOutcome(failed, m_path + ": " + e.what());
        return 0;
    }
    ::close(fd);
    return 1;
}

int CSysDataFile::Store() {
    SetOutcome(done);
    const std::string target = ResolveTarget(m_path);
    // Without an earlier Load the flag is false and the store is attempted.
    if (m_readOnly) {
        SetOutcome(notOpened, target + ": the file is read-only for this user");
        return 1;
    }
    std::string tempPath;
    int fd = CreateTempFile(target, tempPath);
    if (fd < 0) {
        SetOutcome(notOpened, ErrnoText(tempPath, errno));
        return 1;
    }
    // Keep the permissions the user gave the file.
    struct stat st {};
    // Only an existing regular target lends its mode; a first store keeps the umask-based mode
    // from creation.
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::fchmod(fd, st.st_mode & 07777);
    }

    // Each failure after creation closes and deletes the temporary file, so no half-written file
    // stays beside the target.
    auto fail = [&](const std::string& error) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        SetOutcome(failed, error);
        return 0;
    };
    try {
        CArchive archive(fd, CArchive::store);
        // Texts cut at load are handed back so they are written whole; with none recorded, the
        // fields are written as held.
        archive.SetLongTexts(m_longTexts.Count() > 0 ? &m_longTexts : nullptr);
        archive.WriteString(signature);
        m_sysData.Serialize(archive);
        archive.Close();
    } catch (const CArchiveException& e) {
        return fail(tempPath + ": " + e.what());
    }
    // The data must reach the disk before the rename, or a power cut could leave the file's name
    // on an incomplete file.
    if (::fsync(fd) != 0) {
        return fail(ErrnoText(tempPath, errno));
    }
    // close can report a delayed write error; the descriptor is gone either way, so it is not
    // closed again.
    if (::close(fd) != 0) {
        fd = -1;
        ::unlink(tempPath.c_str());
        SetOutcome(failed, ErrnoText(tempPath, errno));
        return 0;
    }
    // rename replaces the target in one step only within one filesystem, which is why the
    // temporary file sits beside it.
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(tempPath.c_str());
        SetOutcome(failed, ErrnoText(target, error));
        return 0;
    }
    SyncFolder(FolderOf(target));
    return 1;
}

std::string CSysDataFile::PreserveDamaged(const std::tm& now) {
    const std::string source = ResolveTarget(m_path);
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetOutcome(m_lastOutcome, ErrnoText(source, errno));
        return {};
    }
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, ".corrupt-%04d%02d%02d-%02d%02d%02d", now.tm_year + 1900,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    std::string copyPath = m_path + stamp;
    int out = -1;
    // Tries the plain name, then -2 through -98; after that many clashes out stays negative and
    // errno is EEXIST.
    for (int n = 2; out < 0 && n < 100; ++n) {
        out = ::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno == EEXIST) {
            copyPath = m_path + stamp + "-" + std::to_string(n);
        } else if (out < 0) {
            break;
        }
    }
    if (out < 0) {
        SetOutcome(m_lastOutcome, ErrnoText(copyPath, errno));
        ::close(in);
        return {};
    }
    bool ok = true;
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        // An interrupted read is retried; n == 0 is end of file and counts as success, n < 0 as
        // failure.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        total += static_cast<std::size_t>(n);
        // A short write only advances done; a write of 0 bytes or an error ends the copy as
        // failed.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok) {
            break;
        }
    }
    const int error = errno;
    ::close(in);
    if (::fsync(out) != 0 || ::close(out) != 0) {
        ok = false;
    }
    if (!ok || total == 0) {
        // An empty file holds nothing worth keeping.
        ::unlink(copyPath.c_str());
        if (!ok) {
            SetOutcome(m_lastOutcome, ErrnoText(copyPath, error));
        }
        return {};
    }
    return copyPath;
}

int CSysDataFile::RemoveStaleTempFiles() {
    const std::string target = ResolveTarget(m_path);
    const std::string folder = FolderOf(target);
    // The file name plus ".tmp-", as CreateTempFile builds it; a target without a slash wraps npos
    // + 1 to 0, so the whole name is used.
    const std::string prefix = target.substr(target.rfind('/') + 1) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        // "<pid>-<counter>-<random>": a store still running keeps its file.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 only tests whether the process exists; leftovers of this process, of dead pids
        // and of unparsable names are removed.
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) == 0) {
            continue;
        }
        if (::unlink(JoinPath(folder, name).c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}
