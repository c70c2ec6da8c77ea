// The command line: option matching, values, lenient numbers, files, and --splash-shot's stop.
#include "shell/run_options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Prepends a program name so the listed arguments start at argv[1], as they would from main; the
// vector holds pointers to string literals, so argv.data() stays valid for the whole call.
RunOptions parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"halvorn-designer"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// With nothing given, select_index, starter, test_text and edit_time hold -1 as their "not given"
// marks, a new document is 1920 by 1080, and preview_direction is 2, a value no word passed to
// --preview produces.
TEST(RunOptions, DefaultsWithoutArguments) {
    const RunOptions o = parse({});
    EXPECT_FALSE(o.screenshot_mode());
    EXPECT_FALSE(o.unattended());
    EXPECT_EQ(o.select_index, -1);
    EXPECT_EQ(o.starter, -1);
    EXPECT_EQ(o.new_width, 1920);
    EXPECT_EQ(o.new_height, 1080);
    EXPECT_EQ(o.test_text, -1);
    EXPECT_EQ(o.edit_time, -1.0f);
    EXPECT_EQ(o.preview_direction, 2);
    EXPECT_TRUE(o.files.empty());
}

// Options read a fixed number of values: --size takes two (width, height), --preview takes a word
// and a time, and the flags take none.
TEST(RunOptions, EveryOptionWithItsValues) {
    const RunOptions o = parse({"--shot",
                                "s.png",
                                "--demo",
                                "--select",
                                "3",
                                "--animate-tab",
                                "--starter",
                                "2",
                                "--size",
                                "1280",
                                "720",
                                "--test-text",
                                "short",
                                "--save",
                                "t.hvnt",
                                "--tracks",
                                "--dialog",
                                "about",
                                "--real-dialogs",
                                "--import-psd",
                                "--test-session",
                                "--edit-time",
                                "1.5",
                                "--preview",
                                "out",
                                "0.75",
                                "--export-png",
                                "e.png",
                                "--fields",
                                "d.json"});
    EXPECT_EQ(o.shot_path, "s.png");
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.select_index, 3);
    EXPECT_TRUE(o.animate_tab);
    EXPECT_EQ(o.starter, 2);
    EXPECT_EQ(o.new_width, 1280);
    EXPECT_EQ(o.new_height, 720);
    // The word "short" sets test_text to 1; the next test shows every other word gives 0.
    EXPECT_EQ(o.test_text, 1);
    EXPECT_EQ(o.save_path, "t.hvnt");
    EXPECT_TRUE(o.show_tracks);
    EXPECT_EQ(o.dialog_name, "about");
    EXPECT_TRUE(o.real_dialogs);
    EXPECT_TRUE(o.import_psd);
    EXPECT_TRUE(o.test_session);
    EXPECT_FLOAT_EQ(o.edit_time, 1.5f);
    // "out" gives 1; any other word after --preview gives 0.
    EXPECT_EQ(o.preview_direction, 1);
    EXPECT_FLOAT_EQ(o.preview_time, 0.75f);
    EXPECT_EQ(o.export_png, "e.png");
    EXPECT_EQ(o.fields_path, "d.json");
    EXPECT_TRUE(o.files.empty());
    // --test-session keeps a screenshot run interactive for autosave and dialogs.
    EXPECT_TRUE(o.screenshot_mode());
    EXPECT_FALSE(o.unattended());
}

TEST(RunOptions, WordValuesAndLenientNumbers) {
    struct Case {
        std::initializer_list<const char*> args;
        int test_text;
        int preview_direction;
        int select_index;
    };
    // Traced: "long" and "Short" both give test_text 0; "in" and "sideways" both give
    // preview_direction 0, so only "out" picks direction 1; "abc" after --select gives 0 rather
    // than leaving -1.
    const Case cases[] = {
            {{"--test-text", "long"}, 0, 2, -1},
            {{"--test-text", "Short"}, 0, 2, -1}, // case-sensitive: any other word is Long
            {{"--preview", "in", "2"}, -1, 0, -1},
            {{"--preview", "sideways", "2"}, -1, 0, -1},
            {{"--select", "abc"}, -1, 2, 0}, // not a number reads as 0
    };
    for (const Case& c : cases) {
        const RunOptions o = parse(c.args);
        // The first argument of each case labels a failure, which tells the cases apart.
        EXPECT_EQ(o.test_text, c.test_text) << *c.args.begin();
        EXPECT_EQ(o.preview_direction, c.preview_direction) << *c.args.begin();
        EXPECT_EQ(o.select_index, c.select_index) << *c.args.begin();
    }
}

TEST(RunOptions, VideoExportOptionsAndTheirDefaults) {
    // With only --export-video given, the run is hidden, the hold is 3 s, the phase is 2, an fps
    // of 0 is kept, and size_given stays false, so the export size can be told apart from the 1920
    // by 1080 default.
    const RunOptions plain = parse({"--export-video", "a.webm"});
    EXPECT_EQ(plain.export_path(), "a.webm");
    EXPECT_TRUE(plain.hidden_run());
    EXPECT_EQ(plain.video_hold, 3.0f);
    EXPECT_EQ(plain.video_phase, 2);
    EXPECT_EQ(plain.video_fps, 0);
    EXPECT_FALSE(plain.size_given);
    const RunOptions o =
            parse({"--export-video", "a.mov", "--codec", "qtrle", "--hold", "1.5", "--phase", "out",
                   "--fps", "50", "--background", "ff8800", "--size", "640", "360"});
    EXPECT_EQ(o.video_codec, "qtrle");
    EXPECT_EQ(o.video_hold, 1.5f);
    EXPECT_EQ(o.video_phase, 1);
    EXPECT_EQ(o.video_fps, 50);
    EXPECT_EQ(o.background, "ff8800");
    EXPECT_TRUE(o.size_given);
    // --phase reads "in" as 0 and "out" as 1, but an unknown word leaves 2, unlike --preview,
    // where an unknown word gives 0.
    EXPECT_EQ(parse({"--phase", "in"}).video_phase, 0);
    EXPECT_EQ(parse({"--phase", "sideways"}).video_phase, 2);
}

TEST(RunOptions, MissingValuesUnknownOptionsAndFiles) {
    // An option whose values do not all follow is not recognised, and then ignored as an
    // unknown "-" argument; its would-be value stays a file.
    RunOptions o = parse({"a.hvnt", "--bogus", "b.png", "--size", "1280"});
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.hvnt", "b.png", "1280"}));
    EXPECT_EQ(o.new_width, 1920);

    // A trailing "--shot" with no path is dropped like any unknown option, so screenshot mode
    // stays off.
    o = parse({"--demo", "--shot"});
    EXPECT_TRUE(o.demo);
    EXPECT_FALSE(o.screenshot_mode()); // "--shot" without a path: an ordinary interactive run

    // Option names are matched with case: "--DEMO" is dropped as unknown and sets nothing.
    o = parse({"--DEMO", "x.psd"});
    EXPECT_FALSE(o.demo);
    EXPECT_EQ(o.files, (std::vector<std::string>{"x.psd"}));

    // Option names are consumed as values when they stand in a value's place.
    o = parse({"--save", "--demo"});
    EXPECT_EQ(o.save_path, "--demo");
    EXPECT_FALSE(o.demo);
}

TEST(RunOptions, SplashShotStopsReading) {
    // Arguments before --splash-shot take effect, but its path ends the reading: the later --shot
    // and f.hvnt are never seen.
    const RunOptions o =
            parse({"--demo", "--splash-shot", "splash.png", "--shot", "s.png", "f.hvnt"});
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.splash_shot, "splash.png");
    EXPECT_FALSE(o.screenshot_mode());
    EXPECT_TRUE(o.files.empty());
}

TEST(RunOptions, SizeWithoutStarterIsOnlyRecorded) {
    // --size alone records the new document's size without choosing a starter, and a --shot path
    // without --test-session makes the run unattended.
    const RunOptions o = parse({"--shot", "s.png", "--size", "1280", "720"});
    EXPECT_EQ(o.starter, -1);
    EXPECT_EQ(o.new_width, 1280);
    EXPECT_TRUE(o.unattended());
}

TEST(RunOptions, HelpAndVersionNeedNothingElse) {
    EXPECT_TRUE(parse({"--help"}).help);
    // --version is found even after a file argument.
    EXPECT_TRUE(parse({"a.hvnt", "--version"}).version);
    EXPECT_FALSE(parse({"--splash-shot", "s.png", "--help"}).help)
            << "nothing is read after --splash-shot";
    EXPECT_EQ(std::string(version_line()),
              std::string("Halvorn Title Designer ") + kProgramVersion);
    // Every option the parser knows has its line in the usage.
    const std::string usage = usage_text();
    // Each option must appear indented by two spaces and followed by a space, so one name that is
    // a prefix of another, such as "--shot" within "--splash-shot", is not matched by mistake.
    for (const char* option :
         {"--shot",         "--demo",         "--select",     "--animate-tab",  "--starter",
          "--size",         "--test-text",    "--save",       "--tracks",       "--dialog",
          "--splash-shot",  "--real-dialogs", "--import-psd", "--test-session", "--edit-time",
          "--preview",      "--export-png",   "--fields",     "--help",         "--version",
          "--export-video", "--codec",        "--hold",       "--phase",        "--fps",
          "--background"})
        EXPECT_NE(usage.find(std::string("  ") + option + " "), std::string::npos) << option;
}

} // namespace
