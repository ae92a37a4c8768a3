// demo_assets.cpp -- `demo-assets new DIR [--force]`: a fresh demo folder with the editor's
// pictures, the empty-sprite picture, the soundtrack and empty script and music folders;
// `demo-assets import FILE... DIR`: PNG pictures converted to PCX as the sprite picker does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include "lib/editor_art.h"
#include "lib/pcx_writer.h"
#include "lib/soundtrack.h"
#include "scene/picture_import.h"
#include "publish.h"
#include "showcase.h"

namespace fs = std::filesystem;

namespace {
// Printed on standard output with status 0 when help is asked for, and on standard error with
// status 2 by usage() for any malformed command line.
const char kUsage[] =
    "usage: demo-assets new DIR [--force]\n"
    "       demo-assets showcase DIR [--force]\n"
    "       demo-assets import FILE... DIR\n"
    "       demo-assets publish DIR OUT [--force]\n"
    "  Makes DIR/DATA/PCX (editor buttons, counter digits, NOOBJ.PCX), DIR/DATA/MUSIC/tralleri.xm\n"
    "  and an empty DIR/DATA/SCRIPTS. Existing files are left alone unless --force is given.\n"
    "  showcase: the same, plus the showcase's sprites and its DIR/DATA/SCRIPTS/Script.SCR.\n"
    "  import: converts each PNG FILE into a 24-bit PCX in DIR, as the editor's sprite picker does\n"
    "  (NAME.pcx, or NAME-1.pcx, NAME-2.pcx, ... when a different file has the name).\n"
    "  publish: writes OUT: a static web site (index.html, the engine's .js and .wasm, DIR's DATA packed)\n"
    "  that plays the demo in a browser. Refuses an incomplete DIR, and an existing OUT unless\n"
    "  --force is given (which replaces only an earlier published site). The web engine is built\n"
    "  on first use (scripts/build-web); DEMO_WEB_ENGINE=FOLDER names a built one instead.\n";

// A usage error: the usage on standard error, status 2.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Tallies shared by the pictures, the soundtrack and the showcase's own counts; main prints the
// summary from them, and any failure makes the exit status 1.
struct Maker {
    bool force = false;
    int written = 0;
    int kept = 0;
    int failed = 0;

    // False when the file exists and must be left alone.
    bool may_write(const fs::path& path) {
        // The error_code overload of exists returns false when the check itself fails, so a path
        // that cannot be examined is treated as absent and written.
        std::error_code error;
        if (!force && fs::exists(path, error)) {
            std::printf("kept      %s (exists; --force replaces it)\n", path.string().c_str());
            ++kept;
            return false;
        }
        return true;
    }

    void picture(const fs::path& dir, const NamedPicture& p) {
        // The upper-case extension is added here, so a picture named "X" becomes
        // DIR/DATA/PCX/X.PCX.
        const fs::path path = dir / (p.name + ".PCX");
        if (!may_write(path)) return;
        std::string error;
        if (write_pcx24(path.string(), p.picture, &error)) {
            std::printf("wrote     %s (%d x %d)\n", path.string().c_str(), p.picture.width, p.picture.height);
            ++written;
        } else {
            std::fprintf(stderr, "demo-assets: cannot write %s: %s\n", path.string().c_str(), error.c_str());
            ++failed;
        }
    }
};

// `import FILE... DIR`: a line per file; status 1 when any file is not a readable picture.
int import_pictures(const std::vector<std::string>& files, const std::string& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "demo-assets: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    // import_png is given the folder with a trailing '/', e.g. "out" becomes "out/" while "out/"
    // stays as it is.
    const std::string directory = dir.back() == '/' ? dir : dir + "/";
    int failed = 0;
    for (const std::string& file : files) {
        std::string pcx;
        bool wrote = false;
        // A false return marks the file as unreadable; otherwise *wrote tells whether a new PCX
        // was made or an existing one already held this picture, and *pcx names it either way.
        if (!import_png(file.c_str(), directory, &pcx, &wrote)) {
            std::printf("failed    %s: not a readable picture\n", file.c_str());
            ++failed;
        } else if (wrote) {
            std::printf("converted %s -> %s\n", file.c_str(), pcx.c_str());
        } else {
            std::printf("kept      %s (already holds %s)\n", pcx.c_str(), file.c_str());
        }
    }
    // A failed file does not stop the others; the status reports only that at least one failed.
    return failed ? 1 : 0;
}

int publish(int argc, char** argv) {
    PublishOptions options;
    std::vector<std::string> places;
    // --force may stand anywhere after the subcommand; the other two words are DIR then OUT in
    // that order, e.g. `publish --force demo site` gives demo and site.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0) options.force = true;
        else places.push_back(argv[i]);
    }
    if (places.size() != 2) return usage();
    options.demo_dir = places[0];
    options.out_dir = places[1];
    // A folder named here is used as it is and the engine is not built.
    if (const char* engine = std::getenv("DEMO_WEB_ENGINE")) options.engine_dir = engine;
    return publish_site(options) ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    // Asked for: the usage on standard output, status 0.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (argc >= 2 && std::strcmp(argv[1], "import") == 0) {
        if (argc < 4) return usage();
        // Every word between the subcommand and the last is a FILE and the last is DIR; e.g.
        // `import a.png b.png out` has argc 5, files argv[2..3] and DIR argv[4], and argc < 4
        // would leave no file.
        return import_pictures(std::vector<std::string>(argv + 2, argv + argc - 1), argv[argc - 1]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "publish") == 0) return publish(argc, argv);
    // Only `new` and `showcase` remain, and both need a DIR word.
    if (argc < 3 || (std::strcmp(argv[1], "new") != 0 && std::strcmp(argv[1], "showcase") != 0)) return usage();
    const bool showcase = std::strcmp(argv[1], "showcase") == 0;
    Maker maker;
    std::string dir;
    // Exactly one DIR, with --force anywhere; a second DIR word is a usage error rather than a
    // second folder.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0) {
            maker.force = true;
        } else if (dir.empty()) {
            dir = argv[i];
        } else {
            return usage();
        }
    }
    if (dir.empty()) return usage();

    const fs::path root(dir);
    const fs::path pcx = root / "DATA" / "PCX";
    const fs::path music = root / "DATA" / "MUSIC";
    // All three folders are made before any file is written, so a folder that cannot be made stops
    // with status 1 and nothing written.
    for (const fs::path& folder : {pcx, root / "DATA" / "SCRIPTS", music}) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "demo-assets: cannot make %s: %s\n", folder.string().c_str(),
                         error.message().c_str());
            return 1;
        }
    }

    // Each picture goes through the same may_write rule, and a failure is counted without stopping
    // the rest.
    for (const NamedPicture& p : editor_button_pictures()) maker.picture(pcx, p);
    for (const NamedPicture& p : digit_pictures()) maker.picture(pcx, p);
    maker.picture(pcx, empty_sprite_picture());

    const fs::path song = music / "tralleri.xm";
    // The soundtrack obeys the same keep-unless-forced rule as the pictures.
    if (maker.may_write(song)) {
        if (write_soundtrack(song.string())) {
            std::printf("wrote     %s\n", song.string().c_str());
            ++maker.written;
        } else {
            std::fprintf(stderr, "demo-assets: the soundtrack %s was not written\n", song.string().c_str());
            ++maker.failed;
        }
    }

    // The showcase comes last because write_showcase needs the empty sprite NOOBJ.PCX written
    // above.
    if (showcase) {
        const ShowcaseCounts counts = write_showcase(root, maker.force);
        maker.written += counts.written;
        maker.kept += counts.kept;
        maker.failed += counts.failed;
    }

    std::printf("%d file(s) written, %d kept, %d failed\n", maker.written, maker.kept, maker.failed);
    // Kept files do not count as failures; only an unwritten file gives status 1.
    return maker.failed ? 1 : 0;
}
