// publish.cpp -- `demo-assets publish`: the web engine (built with emscripten on first use and
// reused after), its page, and the demo folder's DATA packed into one file the page fetches.
// The site is written beside OUT and renamed into place, so a failure leaves no half site.
#include "publish.h"
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>
#include <libopenmpt/libopenmpt.h>
#include "core/builtin_pictures.h"
#include "music/playback.h"
#include "scene/script.h"

namespace fs = std::filesystem;

namespace {
// What the page needs from the web engine's folder.
const char* const kEngineFiles[] = {"index.html", "page.js", "demo-worklet.js", "demo.js", "demo.wasm"};
// Also marks a folder as a published site: --force replaces an existing OUT only when it holds
// this file or is empty.
constexpr const char* kPackName = "demo-data.bin";

bool fail(const std::string& text) {
    std::fprintf(stderr, "demo-assets: %s\n", text.c_str());
    return false;
}

std::string lower(std::string s) {
    // Each char goes through unsigned char first because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Every file under DIR/DATA, as names relative to DIR with '/' between folders, sorted.
std::vector<std::string> data_files(const fs::path& dir, std::string* error) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::path data;
    // The DATA folder is matched ignoring case, and the path recorded keeps its real spelling,
    // e.g. "Data".
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (e.is_directory() && lower(e.path().filename().string()) == "data") data = e.path();
    }
    if (ec) {
        *error = "cannot read " + dir.string() + ": " + ec.message();
        return {};
    }
    if (data.empty()) {
        *error = dir.string() + " is not a demo folder: it has no DATA folder";
        return {};
    }
    // The loop stops at the first read error; names are relative to DIR, so DIR/Data/PCX/A.PCX
    // becomes "Data/PCX/A.PCX".
    for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) names.push_back(fs::relative(it->path(), dir).generic_string());
    }
    // The names found before an error are still returned; publish_site checks *error before it
    // uses them.
    if (ec) *error = "cannot read " + data.string() + ": " + ec.message();
    std::sort(names.begin(), names.end());
    return names;
}

// The files the engine refuses to start without (names compared as DOS does, ignoring case).
std::vector<std::string> missing_files(const std::vector<std::string>& have) {
    std::set<std::string> present;
    // Both sides are lower-cased for the lookup, but a missing file is reported in the spelling of
    // the needed list, and only once even if that list repeats it.
    for (const std::string& name : have) present.insert(lower(name));
    std::vector<std::string> needed;
    for (const char* f : digit_glyph_files) needed.push_back(f);
    for (const char* f : button_image_files) needed.push_back(f);
    needed.push_back(kMusicPath);
    needed.push_back(kScriptPath);
    std::vector<std::string> missing;
    for (const std::string& n : needed) {
        if (!present.count(lower(n)) && std::find(missing.begin(), missing.end(), n) == missing.end()) missing.push_back(n);
    }
    return missing;
}

// The page's libopenmpt is the same release as this one: a module that does not load here
// would stop the page at its start.
bool module_loads(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory; an unreadable file gives no bytes, the module is not
    // created, and the result is false.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int error = 0;
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                             openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
    if (mod == nullptr) return false;
    openmpt_module_destroy(mod);
    return true;
}

void put32(std::vector<char>* out, std::uint32_t v) {
    // Little-endian: 0x01020304 is pushed as the bytes 04 03 02 01.
    for (int s = 0; s < 32; s += 8) out->push_back(char(v >> s));
}

// DEMOPACK, the file count, then per file: name length, name, size, bytes (little-endian).
bool write_pack(const fs::path& dir, const std::vector<std::string>& names, const fs::path& path, std::string* error) {
    // The whole pack is assembled in memory and written in one go, so each size field is exact.
    std::vector<char> pack = {'D', 'E', 'M', 'O', 'P', 'A', 'C', 'K'};
    put32(&pack, std::uint32_t(names.size()));
    for (const std::string& name : names) {
        std::ifstream in(dir / name, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened leaves its stream failed without reaching the end, and is
        // reported here instead of being packed empty.
        if (!in.good() && !in.eof()) {
            *error = "cannot read " + (dir / name).string();
            return false;
        }
        put32(&pack, std::uint32_t(name.size()));
        pack.insert(pack.end(), name.begin(), name.end());
        put32(&pack, std::uint32_t(bytes.size()));
        pack.insert(pack.end(), bytes.begin(), bytes.end());
    }
    std::ofstream out(path, std::ios::binary);
    out.write(pack.data(), std::streamsize(pack.size()));
    out.close();
    // The check comes after close because close flushes, and a failing final write shows up only
    // then.
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool has_engine(const fs::path& dir) {
    // All five files must be regular files, so a folder holding only part of the engine is
    // refused.
    for (const char* f : kEngineFiles) {
        if (!fs::is_regular_file(dir / f)) return false;
    }
    return true;
}

// The web engine's folder: the one given, or this build's, built (or brought up to date) first.
bool find_engine(const PublishOptions& options, fs::path* engine) {
    if (!options.engine_dir.empty()) {
        *engine = options.engine_dir;
        if (!has_engine(*engine)) return fail("no web engine in " + engine->string() + " (demo.js, demo.wasm and the page)");
        return true;
    }
#if defined(DEMO_SOURCE_DIR) && defined(DEMO_BUILD_DIR)
    std::printf("building the web engine (scripts/build-web) ...\n");
    std::fflush(stdout);
    // Both paths are quoted so that spaces survive the shell, and the script's output goes to
    // standard error so standard output keeps only progress lines.
    const std::string command = std::string("\"") + DEMO_SOURCE_DIR + "/scripts/build-web\" \"" + DEMO_BUILD_DIR + "\" >&2";
    if (std::system(command.c_str()) != 0) return fail("the web engine did not build (see above)");
    *engine = fs::path(DEMO_BUILD_DIR) / "web";
    if (!has_engine(*engine)) return fail("the web build left no engine in " + engine->string());
    return true;
#else
    return fail("no web engine: give its folder in DEMO_WEB_ENGINE");
#endif
}

// True when `inner` is `outer` or lies inside it.
bool within(const fs::path& inner, const fs::path& outer) {
    // weakly_canonical resolves links and "..", and also works for an OUT that does not exist yet.
    // Whole components are compared, so /a/b/c lies within /a/b while /a/bc does not.
    const fs::path a = fs::weakly_canonical(inner), b = fs::weakly_canonical(outer);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}
}  // namespace

bool publish_site(const PublishOptions& options) {
    const fs::path dir(options.demo_dir), out(options.out_dir);
    std::error_code ec;
    // DIR must be an existing folder before anything else is checked.
    if (!fs::is_directory(dir, ec)) return fail(options.demo_dir + ": no such folder");
    std::string error;
    const std::vector<std::string> names = data_files(dir, &error);
    if (!error.empty()) return fail(error);
    const std::vector<std::string> missing = missing_files(names);
    if (!missing.empty()) {
        std::string list;
        for (const std::string& m : missing) list += "\n  " + m;
        return fail(options.demo_dir + " is not a complete demo folder; missing:" + list +
                    "\n(`demo-assets new DIR` makes the engine's own files)");
    }
    for (const std::string& name : names) {
        // Only the soundtrack, found by its name ignoring case, is test-loaded.
        if (lower(name) == lower(kMusicPath) && !module_loads(dir / name)) {
            return fail((dir / name).string() + " is not a module the player can load");
        }
    }
    // names is not empty here because the needed files are present; its first component gives
    // DATA's real spelling, e.g. "Data/PCX/A.PCX" yields DIR/Data.
    const fs::path data = dir / fs::path(names.front()).begin()->string();
    // An OUT holding DIR would be deleted when the old site is replaced, and an OUT inside DATA
    // would be packed into the next site.
    if (within(dir, out) || within(out, data)) return fail("OUT must not hold the demo folder nor lie in its DATA folder");
    // symlink_status lets a dangling link at OUT count as existing.
    const bool exists = fs::exists(fs::symlink_status(out, ec));
    if (exists && !options.force) return fail(options.out_dir + " exists; --force replaces it");
    // --force replaces only a site this command wrote (or an empty folder), never other files.
    if (exists && !(fs::is_directory(out) && (fs::is_empty(out, ec) || fs::is_regular_file(out / kPackName)))) {
        return fail(options.out_dir + " exists and is not a published site; not replacing it");
    }

    fs::path engine;
    if (!find_engine(options, &engine)) return false;

    // The site is staged beside OUT, e.g. "site.publishing"; leftovers of an interrupted run are
    // cleared first.
    const fs::path staging = out.string() + ".publishing";
    fs::remove_all(staging, ec);
    if (!fs::create_directories(staging, ec)) return fail("cannot make " + staging.string() + ": " + ec.message());
    // Every failure from here on removes the staging folder, so OUT is either the old site or the
    // new complete one.
    auto abandon = [&](const std::string& why) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return fail(why);
    };
    for (const char* f : kEngineFiles) {
        if (!fs::copy_file(engine / f, staging / f, ec)) return abandon("cannot copy " + (engine / f).string() + ": " + ec.message());
    }
    if (!write_pack(dir, names, staging / kPackName, &error)) return abandon(error);
    // The old site is removed only after the new one is complete. A zero count with no error means
    // there was nothing to remove.
    if (exists && !fs::remove_all(out, ec) && ec) return abandon("cannot replace " + out.string() + ": " + ec.message());
    // The staging folder sits in the same parent folder as OUT, so a rename moves the finished
    // site into place.
    fs::rename(staging, out, ec);
    if (ec) return abandon("cannot make " + out.string() + ": " + ec.message());

    std::uintmax_t total = 0;
    // Only the top level is summed, which is enough because the site has no subfolders.
    for (const fs::directory_entry& e : fs::directory_iterator(out, ec)) total += e.file_size(ec);
    std::printf("published %s: %zu data file(s), %.2f MB in all\n", out.string().c_str(), names.size(), double(total) / 1e6);
    std::printf("serve it with: python3 -m http.server --bind 127.0.0.1 --directory %s 8000\n", out.string().c_str());
    return true;
}
