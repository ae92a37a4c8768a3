// host_files.cpp -- DOS file services over the host file system, with DOS's case-insensitive
// name resolution, and the directory search.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include "host/host_internal.h"

namespace {
// The autosave writes from a thread of its own: the handle table is shared under this lock.
std::mutex handles_mutex;
std::set<int> open_handles;

bool is_open(int handle) {
    std::lock_guard<std::mutex> lock(handles_mutex);
    return open_handles.count(handle) != 0;
}

std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : path) {
        if (ch == '/' || ch == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir == "/") return "/" + name;
    return dir + "/" + name;
}

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

bool is_directory(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of `dir` whose names equal `name` without regard to letter case: the exact name
// first, then the others in byte order, so the choice never depends on directory order.
std::vector<std::string> matching_entries(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) found.push_back(e->d_name);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
        if ((a == name) != (b == name)) return a == name;
        return a < b;
    });
    return found;
}

// Resolves parts[i..] below `dir`. Where two entries differ only in case ("data" and "DATA"),
// each is tried in turn, so a path that exists under one of them is found.
bool resolve_existing(const std::string& dir, const std::vector<std::string>& parts, std::size_t i, std::string* out) {
    if (i == parts.size()) {
        *out = dir;
        return true;
    }
    if (parts[i] == "." || parts[i] == "..") return resolve_existing(join(dir, parts[i]), parts, i + 1, out);
    for (const std::string& entry : matching_entries(dir, parts[i])) {
        if (resolve_existing(join(dir, entry), parts, i + 1, out)) return true;
    }
    return false;
}

std::string resolve(const char* path) {
    const std::string p = path ? path : "";
    const std::string start = (!p.empty() && (p[0] == '/' || p[0] == '\\')) ? "/" : "";
    const std::vector<std::string> parts = split_path(p);
    std::string out;
    if (resolve_existing(start, parts, 0, &out)) return out.empty() ? "." : out;
    // Nothing by that name yet (a file about to be created): the longest leading part that
    // exists resolves as above, the rest is taken as written.
    for (std::size_t n = parts.size(); n-- > 0;) {
        const std::vector<std::string> head(parts.begin(), parts.begin() + std::ptrdiff_t(n));
        if (!resolve_existing(start, head, 0, &out)) continue;
        for (std::size_t i = n; i < parts.size(); ++i) out = join(out, parts[i]);
        break;
    }
    return out.empty() ? "." : out;
}
}  // namespace

void files_reset() {
    std::lock_guard<std::mutex> lock(handles_mutex);
    for (int fd : open_handles) ::close(fd);
    open_handles.clear();
}

std::string dos_resolve(const char* path) { return resolve(path); }

int dos_open(const char* path, DosOpen mode) {
    const std::string real = resolve(path);
    int flags = O_RDONLY;
    if (mode == DosOpen::Write) flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (mode == DosOpen::ReadWrite) flags = O_RDWR;
    if (mode == DosOpen::Read && is_directory(real)) return -1;
    const int fd = ::open(real.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    std::lock_guard<std::mutex> lock(handles_mutex);
    open_handles.insert(fd);
    return fd;
}

int dos_read(int handle, void* buffer, int count) {
    if (!is_open(handle) || count < 0) return -1;
    int done = 0;
    while (done < count) {
        const ssize_t n = ::read(handle, static_cast<char*>(buffer) + done, std::size_t(count - done));
        if (n < 0) return -1;
        if (n == 0) break;
        done += int(n);
    }
    return done;
}

int dos_write(int handle, const void* buffer, int count) {
    if (!is_open(handle) || count < 0) return -1;
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle, static_cast<const char*>(buffer) + done, std::size_t(count - done));
        if (n <= 0) return -1;
        done += int(n);
    }
    return done;
}

long dos_seek(int handle, long offset, int whence) {
    if (!is_open(handle)) return -1;
    const off_t r = ::lseek(handle, offset, whence);
    return r < 0 ? -1 : long(r);
}

bool dos_commit(int handle) { return is_open(handle) && ::fsync(handle) == 0; }

bool dos_close(int handle) {
    {
        std::lock_guard<std::mutex> lock(handles_mutex);
        if (!open_handles.erase(handle)) return false;
    }
    return ::close(handle) == 0;
}

bool dos_rename(const char* from, const char* to) {
    return ::rename(resolve(from).c_str(), resolve(to).c_str()) == 0;
}

bool dos_delete(const char* path) { return ::unlink(resolve(path).c_str()) == 0; }

bool dos_mkdir(const char* path) {
    const std::string real = resolve(path);
    if (is_directory(real)) return true;
    return ::mkdir(real.c_str(), 0755) == 0;
}

bool dos_exists(const char* path) { return exists(resolve(path)); }

bool dos_file_stamp(const char* path, std::int64_t* modified_ns, std::int64_t* size) {
    struct stat st;
    if (::stat(resolve(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *modified_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    *size = std::int64_t(st.st_size);
    return true;
}

bool dos_findfirst(const char* pattern, int attributes, DosFind* find) {
    (void)attributes;  // ordinary files only: directories and others are never listed
    find->entries.clear();
    find->next = 0;
    find->name[0] = 0;
    std::string p = pattern ? pattern : "";
    const std::size_t slash = p.find_last_of("/\\");
    const std::string dir_part = slash == std::string::npos ? "" : p.substr(0, slash);
    const std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
    const std::string dir = dir_part.empty() ? "." : resolve(dir_part.c_str());
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() >= sizeof find->name) continue;
        if (::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
        struct stat st;
        if (::stat(join(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        find->entries.push_back(name);
    }
    ::closedir(d);
    // A fixed order (by name) keeps runs repeatable on every file system.
    std::sort(find->entries.begin(), find->entries.end());
    return dos_findnext(find);
}

bool dos_findnext(DosFind* find) {
    if (find->next >= find->entries.size()) {
        find->name[0] = 0;
        return false;
    }
    const std::string& n = find->entries[find->next++];
    std::memcpy(find->name, n.c_str(), n.size() + 1);
    return true;
}
