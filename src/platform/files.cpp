#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace files {

namespace {

// Reads up to `limit` bytes into `out`; false for anything but a regular file that ends
// within the limit. With `cut` given, a longer file gives its first `limit` bytes instead,
// and `*cut` says so.
template <typename Buffer>
bool readInto(const std::string& path, std::size_t limit, Buffer& out, bool* cut = nullptr) {
    if (cut != nullptr) {
        *cut = false;
    }
    out.clear();
    // Non-blocking only for the open: a named pipe would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              (cut != nullptr || static_cast<unsigned long long>(st.st_size) <= limit);
    if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        ok = flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
    }
    if (ok) {
        // The size is a hint: the file may grow or shrink while it is read. One byte past
        // the limit tells a file that ends there from a longer one.
        std::size_t have = 0;
        const std::size_t most = limit + 1;
        out.resize(std::min(static_cast<std::size_t>(st.st_size), limit) + 1);
        for (;;) {
            if (have == out.size()) {
                if (have == most) {
                    break;
                }
                out.resize(std::min(most, have + (have < 65536 ? 65536 : have / 2)));
            }
            const ssize_t n = ::read(fd, &out[have], out.size() - have);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) {
                break;
            }
            have += static_cast<std::size_t>(n);
        }
        if (ok && have > limit && cut != nullptr) {
            have = limit;
            *cut = true;
        }
        ok = ok && have <= limit;
        out.resize(ok ? have : 0);
    }
    ::close(fd);
    if (!ok) {
        out.clear();
        out.shrink_to_fit();
    }
    return ok;
}

bool writeAll(int fd, const unsigned char* p, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool readFile(const std::string& path, std::size_t limit, std::vector<unsigned char>& out) {
    return readInto(path, limit, out);
}

bool readFile(const std::string& path, std::size_t limit, std::string& out) {
    return readInto(path, limit, out);
}

bool readHead(const std::string& path, std::size_t limit, std::string& out, bool& cut) {
    return readInto(path, limit, out, &cut);
}

void openStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one, since those below it are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void ignoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool replaceFile(const std::string& path, const void* data, std::size_t size) {
    // Beside the target, so that the rename stays within one file system.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, static_cast<const unsigned char*>(data), size);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

int openDirectory(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool createNew(int directory, const std::string& name, const std::string& data, int& error) {
    // O_EXCL refuses any name that exists, a link (even a dangling one) included.
    const int fd = ::openat(directory, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = writeAll(fd, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(directory, name.c_str(), 0);
    }
    return ok;
}

bool publishNew(int directory, const std::string& name, const std::string& data, int& error) {
    std::string temp;
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        temp = "." + name + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        made = createNew(directory, temp, data, error);
        if (!made && error != EEXIST) {
            return false;
        }
    }
    if (!made) {
        return false;
    }
    int moved = -1;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    moved = ::renameat2(directory, temp.c_str(), directory, name.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = errno;
        ::unlinkat(directory, temp.c_str(), 0);
        return false;
    }
#endif
    if (moved != 0) {
        // Where the file system cannot rename without replacing: a second name, which fails
        // on one that exists, then the temporary one goes.
        moved = ::linkat(directory, temp.c_str(), directory, name.c_str(), 0);
        error = moved == 0 ? 0 : errno;
        ::unlinkat(directory, temp.c_str(), 0);
    }
    return moved == 0;
}

}  // namespace files
