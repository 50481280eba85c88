#include <gtest/gtest.h>

#include <string>

#include "app/desktop_entry.hpp"

namespace ffb {
namespace {

std::string exec_line(const std::string& executable) {
    const auto entry = desktop_entry(executable);
    if (!entry)
        return "<none>";
    const auto start = entry->find("\nExec=");
    return entry->substr(start + 6, entry->find('\n', start + 1) - start - 6);
}

TEST(DesktopEntry, RunsTheProgramWithNoArguments) {
    EXPECT_EQ(*desktop_entry("/opt/ffb/ffb_tray"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Ostravik Velantor\n"
              "Comment=Force feedback do volante a partir da telemetria do jogo\n"
              "Exec=\"/opt/ffb/ffb_tray\"\n"
              "Terminal=false\n");
}

// Every path is one quoted argument: spaces, quotes, shell characters and field codes in a
// folder name must never split it, expand it or reach a shell. A backslash is escaped for the
// quoting, and that pair again for the string value that holds it.
TEST(DesktopEntry, QuotesAndEscapesThePathAsOneArgument) {
    const struct {
        std::string path;
        std::string exec;
    } cases[] = {
        {"/home/jo\xc3\xa3o/Jogos/ffb/ffb_tray", "\"/home/jo\xc3\xa3o/Jogos/ffb/ffb_tray\""},
        {"/home/a b/ffb_tray", "\"/home/a b/ffb_tray\""},
        {"/x/\"q\"/ffb_tray", "\"/x/\\\\\"q\\\\\"/ffb_tray\""},
        {"/x/$HOME/`id`/ffb_tray", "\"/x/\\\\$HOME/\\\\`id\\\\`/ffb_tray\""},
        {"/x/a\\b/ffb_tray", "\"/x/a\\\\\\\\b/ffb_tray\""},
        {"/x/;rm -rf ~;&|<>*?#()'/ffb_tray", "\"/x/;rm -rf ~;&|<>*?#()'/ffb_tray\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exec_line(c.path), c.exec) << c.path;
}

// A field code or bytes that are not UTF-8 give an entry that the desktop refuses or cannot
// launch.
TEST(DesktopEntry, RefusesWhatNoEntryCanRun) {
    for (const char* path : {"", "/x/a\nExec=evil", "/x/a\rb", "/x/\x7f", "/x/100%/ffb_tray",
                             "/x/%f/ffb_tray", "/home/jo\xe3o/ffb_tray", "/x/\xc3"})
        EXPECT_FALSE(desktop_entry(path)) << path;
}

}  // namespace
}  // namespace ffb
