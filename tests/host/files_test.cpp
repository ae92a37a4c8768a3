// files_test.cpp -- DOS names resolve without regard to letter case, component by component,
// and the directory search finds files by a DOS pattern.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "host/host.h"
#include "support/host_support.h"

namespace {
class DosFiles : public ::testing::Test {
protected:
    void SetUp() override {
        reset_platform();
        // Each test gets its own scratch folder named after the test and works inside it; the
        // previous directory is kept in `saved` for TearDown.
        root = scratch_dir(std::string("dos-files-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(getcwd(saved, sizeof saved));
        ASSERT_EQ(chdir(root.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(saved), 0); }
    std::string read_dos(const char* path) {
        const int h = dos_open(path, DosOpen::Read);
        // "<cannot open>" marks a failed open, and a failed read gives an empty string because n
        // is clamped at 0. At most 256 bytes are read.
        if (h < 0) return "<cannot open>";
        char buffer[256];
        const int n = dos_read(h, buffer, sizeof buffer);
        dos_close(h);
        return std::string(buffer, std::size_t(std::max(n, 0)));
    }
    std::string root;
    char saved[4096];
};

TEST_F(DosFiles, NamesMatchWhateverTheLetterCase) {
    // The files on disk use mixed case; each path component is matched regardless of case.
    write_file(root + "/DATA/PCX/_0.pcx", "zero");
    write_file(root + "/data/music/Tralleri.XM", "music");
    // Backslashes and a leading ./ are accepted as well as forward slashes.
    const char* names[] = {"data/pcx/_0.PCX", "DATA/PCX/_0.PCX", "Data/Pcx/_0.Pcx", "DATA\\PCX\\_0.pcx", "./data/pcx/_0.pcx"};
    for (const char* n : names) EXPECT_EQ(read_dos(n), "zero") << n;
    EXPECT_EQ(read_dos("DATA/MUSIC/tralleri.xm"), "music");
    EXPECT_EQ(read_dos("data/pcx/_1.PCX"), "<cannot open>");
    EXPECT_EQ(read_dos("data/pcx"), "<cannot open>") << "a folder is not a file";
    EXPECT_TRUE(dos_exists("Data/Pcx"));
    // dos_resolve returns the spelling found on disk, not the one asked for.
    EXPECT_EQ(dos_resolve("data/pcx/_0.PCX"), "DATA/PCX/_0.pcx");
}

TEST_F(DosFiles, WritingFindsTheExistingFolderAndFile) {
    write_file(root + "/DATA/SCRIPTS/Script.SCR", "old");
    // This name differs from the file's only in case; the write must reach Script.SCR itself, as
    // the read-back below shows.
    int h = dos_open("data/scripts/SCRIPT.scr", DosOpen::Write);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "new!", 4), 4);
    EXPECT_TRUE(dos_commit(h));
    EXPECT_TRUE(dos_close(h));
    EXPECT_EQ(read_file(root + "/DATA/SCRIPTS/Script.SCR"), "new!") << "the file is replaced, not doubled";
    // A new file goes into the existing DATA/SCRIPTS folder, not into a new lower-case
    // data/scripts.
    h = dos_open("data/scripts/other.bin", DosOpen::Write);
    ASSERT_GE(h, 0);
    dos_close(h);
    EXPECT_TRUE(std::filesystem::exists(root + "/DATA/SCRIPTS/other.bin"));
}

TEST_F(DosFiles, SeekReadRenameDeleteMkdir) {
    write_file(root + "/A/f.bin", "0123456789");
    const int h = dos_open("a/F.BIN", DosOpen::ReadWrite);
    ASSERT_GE(h, 0);
    // SEEK_END with offset 0 returns the file length, 10 bytes.
    EXPECT_EQ(dos_seek(h, 0, SEEK_END), 10);
    EXPECT_EQ(dos_seek(h, 4, SEEK_SET), 4);
    char b[3] = {};
    EXPECT_EQ(dos_read(h, b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "456");
    EXPECT_EQ(dos_read(h + 1000, b, 1), -1) << "an unknown handle";
    dos_close(h);
    write_file(root + "/A/g.bin", "g");
    // Renaming onto an existing f.bin replaces it: f.bin then holds g's contents and g.bin is
    // gone.
    EXPECT_TRUE(dos_rename("a/G.BIN", "a/f.bin"));
    EXPECT_EQ(read_file(root + "/A/f.bin"), "g");
    EXPECT_FALSE(std::filesystem::exists(root + "/A/g.bin"));
    EXPECT_TRUE(dos_delete("A/F.bin"));
    EXPECT_FALSE(dos_exists("a/f.bin"));
    // dos_mkdir succeeds on an existing folder, and a new subfolder is created inside the existing
    // upper-case A.
    EXPECT_TRUE(dos_mkdir("a")) << "an existing folder is fine";
    EXPECT_TRUE(dos_mkdir("a/sub"));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/A/sub"));
}

TEST_F(DosFiles, FindFirstAndNextListMatchingFilesOnly) {
    // Only a.PCX and b.pcx fit *.pcx. Pcx.doc and e.pcxx fail on the extension, and d.pcx is a
    // folder, which attribute 0 leaves out.
    for (const char* f : {"a.PCX", "b.pcx", "c.txt", "Pcx.doc", "e.pcxx"}) write_file(root + "/DATA/PCX/" + f, "x");
    std::filesystem::create_directories(root + "/DATA/PCX/d.pcx");  // a folder named like a file
    DosFind find;
    std::vector<std::string> found;
    for (bool ok = dos_findfirst("DATA/PCX/*.pcx", 0, &find); ok; ok = dos_findnext(&find)) found.push_back(find.name);
    // The order is checked exactly: a.PCX before b.pcx.
    EXPECT_EQ(found, (std::vector<std::string>{"a.PCX", "b.pcx"}));
    EXPECT_FALSE(dos_findnext(&find)) << "the search stays at its end";
    EXPECT_FALSE(dos_findfirst("data/none/*.pcx", 0, &find));
    EXPECT_FALSE(dos_findfirst("data/pcx/*.bmp", 0, &find));
    // ? matches one character, and the extension matches without regard to case.
    EXPECT_TRUE(dos_findfirst("data/pcx/?.TXT", 0, &find));
    EXPECT_STREQ(find.name, "c.txt");
}

TEST(Console, KeyWaitReturnsAtOnceWithoutATerminal) {
    if (con_is_terminal()) GTEST_SKIP() << "standard input is a terminal here";
    // Without a terminal, con_getch returns -1 straight away instead of waiting for a key.
    EXPECT_EQ(con_getch(), -1);
}
}  // namespace
