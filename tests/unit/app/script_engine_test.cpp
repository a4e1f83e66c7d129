/*
 * Drives the script engine one idle pass at a time and compares what goes out on COM1, the status
 * field and the terminal state with expected values. A test loads a script with runFile() or puts
 * lines into terminal.commandText, then calls scriptStep(), which takes at most one line per call.
 * Time comes from a fake clock, so a pause passes when the test moves clock_. The table tests run
 * their cases in one fixture without a new SetUp(), so pacing, pauses, waits and the $F setting
 * can carry over unless the loop clears them.
 */
#include <optional>

#include "tests/unit/app/script_fixture.h"

namespace {

using ScriptLines = ScriptTest;

TEST_F(ScriptLines, EachKindOfLineSendsWhatItShould) {
    struct Case {
        const char* name;
        std::string file;
        std::string sent;
        size_t breaks = 0;
    };
    const std::string longLine(200, 'L');
    // Two literals need care when edited. The text with the NUL is built with an explicit length
    // of 6, because a std::string made from the bare pointer would stop after "A". The last script
    // is split after "\x1A" because the following letters A, B and C are hex digits and would
    // become part of the escape.
    const std::vector<Case> cases = {
        {"an empty line sends a lone CR", "\n", "\r"},
        {"a comment after an ordinary line is cut with the blanks before it", "ABC ;comment\n",
         "ABC\r"},
        {"blanks without a comment are sent", "ABC  \n", "ABC  \r"},
        {"a comment-only line sends nothing", ";comment\n", ""},
        {"blanks before a comment send nothing", "  \t;comment\n", ""},
        {"after $F a semicolon is sent", "$F\nABC ;x\n", "ABC ;x\r"},
        {"a $$ line sends its semicolons", "$$X;Y\n", "X;Y\r"},
        {"a $$ line after $F is the same", "$F\n$$X;Y\n", "X;Y\r"},
        {"a lone $$ sends CR", "$$\n", "\r"},
        {"a blank before $B makes an ordinary line", " $B\n", " $B\r"},
        {"a command ignores its comment", "$B ; a break\nA\n", "A\r", 1},
        {"CR anywhere in a line is dropped", "A\rB\r\n\rC\n", "AB\rC\r"},
        {"byte 26 ends the script", "ONE\nTW\x1AO\nTHREE\n", "ONE\rTW\r"},
        {"a last line without line end is sent", "A\nB", "A\rB\r"},
        {"a line of 200 characters goes as 131 and 69", longLine + "\n",
         longLine.substr(0, 131) + "\r" + longLine.substr(131) + "\r"},
        {"a NUL ends the text of its line", std::string("A\0B\nC\n", 6), "A\rC\r"},
        {"other bytes pass unchanged", "\x01\x07\x7F\x80\xFF\t\n", "\x01\x07\x7F\x80\xFF\t\r"},
        {"an empty file sends nothing", "", ""},
        {"byte 26 at the start ends an otherwise full file",
         "\x1A"
         "ABC\n",
         ""},
    };
    // The serial service keeps its list of breaks over all cases, so each case compares the growth
    // of the list, not its size.
    size_t breaksSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runFile(c.file);
        runToEnd();
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(serial_.breaks(com1).size() - breaksSoFar, c.breaks);
        breaksSoFar = serial_.breaks(com1).size();
        // The next case has to start with semicolons treated as comments, even if this script
        // failed to reach the end that resets $F.
        terminal.sendSemicolons = 0;
    }
}

TEST_F(ScriptLines, ALongFileWithoutLineEndsGoesOutIn131CharacterLines) {
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        // 131 is 5 * 26 + 1, so each expected line begins one letter later than the one before (a,
        // b, c and so on), and a lost, repeated or swapped line changes the result.
        text += static_cast<char>('a' + i % 26);
    }
    runFile(text);
    runToEnd();
    std::string expected;
    // 10000 characters make 76 lines of 131 and a last one of 44, which substr() cuts short by
    // itself.
    for (size_t start = 0; start < text.size(); start += 131) {
        expected += text.substr(start, 131) + "\r";
    }
    EXPECT_EQ(sent(), expected);
}

TEST_F(ScriptLines, OneLinePerPassCommandTextFirstThenTheFileThenTheEnd) {
    terminal.commandText = "CMD1\rCMD2\r";
    runFile("FILE1\nFILE2");
    EXPECT_EQ(scriptField(), "SCRIPT");
    // Four lines take five passes: the last one sends nothing and has to find the end of the file,
    // close it and restore the field. Another pass after that must stay silent.
    const std::vector<std::string> perPass = {"CMD1\r", "CMD2\r", "FILE1\r", "FILE2\r", ""};
    for (size_t pass = 0; pass < perPass.size(); ++pass) {
        SCOPED_TRACE(pass);
        scriptStep();
        EXPECT_EQ(sent(), perPass[pass]);
    }
    EXPECT_EQ(terminal.scriptActive, 0);
    EXPECT_FALSE(terminal.scriptInput.isOpen());
    EXPECT_EQ(scriptField(), "Script");
    EXPECT_FALSE(scriptFieldBlinks());
    scriptStep();
    EXPECT_EQ(sent(), "");
}

TEST_F(ScriptLines, EndOfFileResetsPacingAndSemicolonsButLetsThePauseRunOut) {
    runFile("$F\n$d 5\nA\n");
    // One pass each for $F, $d 5 and A.
    for (int pass = 0; pass < 3; ++pass) {
        scriptStep();
    }
    EXPECT_EQ(sent(), "A\r");
    // $d counts in tenths of a second and the clock in hundredths, so 5 becomes 50. At exactly 50
    // the pause is over and the fourth pass may read on to the end of the file.
    clock_.advance(50);
    scriptStep();
    EXPECT_EQ(terminal.scriptActive, 0);
    EXPECT_EQ(terminal.pacingInterval, 0);
    EXPECT_EQ(terminal.sendSemicolons, 0);
    // The pacing pause was started before the read that found the end.
    EXPECT_EQ(terminal.pauseActive, 1);
    EXPECT_EQ(terminal.pauseDeadline, clock_.current + TimeStamp(50, 0));
}

TEST_F(ScriptLines, RewindAsTheLastLineRepeatsTheScript) {
    for (const char* file : {"A\nB\n$R\n", "A\nB\n$R"}) {
        SCOPED_TRACE(file);
        runFile(file);
        // Nine passes are three rounds of A, B and $R. The passes are counted because this script
        // has no end, and runToEnd() would go on to its limit and fail.
        for (int pass = 0; pass < 9; ++pass) {
            scriptStep();
        }
        EXPECT_EQ(sent(), "A\rB\rA\rB\rA\rB\r");
        EXPECT_EQ(terminal.scriptActive, 1);
    }
}

// Passes at given moments (hundredths after the start) and what each sends.
struct TimedPass {
    int32_t at;
    std::string sent;
};

class ScriptTiming : public ScriptTest {
protected:
    // Each moment is measured from the clock at the call, not from the previous entry. Two entries
    // with the same moment are two passes with no time between them.
    void runPasses(const std::vector<TimedPass>& passes) {
        const TimeStamp start = clock_.current;
        for (const TimedPass& pass : passes) {
            SCOPED_TRACE(pass.at);
            clock_.current = start + TimeStamp(pass.at, 0);
            scriptStep();
            EXPECT_EQ(sent(), pass.sent);
        }
    }
};

TEST_F(ScriptTiming, PausesAndPacingHoldBackLines) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<TimedPass> passes;
    };
    // 70000 wraps to 70000 - 65536 = 4464 seconds, or 446400 hundredths. In the $d 5 script, B
    // goes at 50 and starts a pause until 100. The pass at 100 takes $d 0, but its own pause was
    // started with the old interval, so C has to wait until 150; D then follows at the same
    // moment.
    const std::vector<Case> cases = {
        {"$D 3 holds the next line for three seconds",
         "$D 3\nNEXT\n",
         {{0, ""}, {1, ""}, {299, ""}, {300, "NEXT\r"}}},
        {"$D without a number pauses until the next pass", "$D\nNEXT\n", {{0, ""}, {0, "NEXT\r"}}},
        {"a negative pause has ended already", "$D -5\nNEXT\n", {{0, ""}, {0, "NEXT\r"}}},
        {"pause lengths wrap as 16-bit numbers: 70000 is 4464 seconds",
         "$D 70000\nNEXT\n",
         {{0, ""}, {446399, ""}, {446400, "NEXT\r"}}},
        {"$d 5 spaces lines half a second apart, $d 0 ends it",
         "$d 5\nA\nB\n$d 0\nC\nD\n",
         {{0, ""},
          {0, "A\r"},
          {49, ""},
          {50, "B\r"},
          {100, ""},
          {149, ""},
          {150, "C\r"},
          {150, "D\r"}}},
        {"the pacing interval counts from the taking of a line, not from the last pass",
         "$d 10\nA\nB\n",
         {{0, ""}, {5, "A\r"}, {104, ""}, {105, "B\r"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runFile(c.file);
        runPasses(c.passes);
        // The timed passes stop once the last expected line is out, before the end of the script
        // could reset the pacing, so it is cleared here along with any pause still running.
        terminal.pacingInterval = 0;
        terminal.pauseActive = 0;
    }
}

TEST_F(ScriptTiming, AWaitIsSatisfiedOnlyByTheAwaitedLastByte) {
    struct Case {
        const char* name;
        std::string file;
        uint8_t lastByteBefore; // last byte of the batch before the $W line
        uint8_t lastByteAfter;  // last byte of a batch after it
        bool nextLineAtOnce;
        bool nextLineAfterBatch;
    };
    // 62 is the code of '>'. 318 is 256 + 62 and -194 is 62 - 256, so both leave 62 in their low 8
    // bits.
    const std::vector<Case> cases = {
        {"the character just before the wait satisfies it", "$W 62\nNEXT\n", '>', 'x', true, true},
        {"another character does not", "$W 62\nNEXT\n", 'x', 'y', false, false},
        {"a later batch ending in it does", "$W 62\nNEXT\n", 'x', '>', false, true},
        {"the code wraps to its low 8 bits", "$W 318\nNEXT\n", 'x', '>', false, true},
        {"a negative code wraps too", "$W -194\nNEXT\n", 'x', '>', false, true},
        {"0 sets no wait", "$W 0\nNEXT\n", 'x', 'y', true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.lastReceivedChar = c.lastByteBefore;
        runFile(c.file);
        scriptStep();
        // The expected text follows the state the engine has just set, so the $W 0 case expects a
        // field without a wait.
        EXPECT_EQ(scriptField(), terminal.waitCharacter ? " WAIT " : "SCRIPT");
        scriptStep();
        // sent() hands out each byte once, so the result is kept; the call after the later batch
        // sees just what that pass added.
        const bool atOnce = sent() == "NEXT\r";
        EXPECT_EQ(atOnce, c.nextLineAtOnce);
        if (!atOnce) {
            terminal.lastReceivedChar = c.lastByteAfter;
            scriptStep();
            EXPECT_EQ(sent() == "NEXT\r", c.nextLineAfterBatch);
        }
        // The case with 'x' and 'y' ends still waiting, and that wait would hold back the first
        // line of the next script.
        terminal.waitCharacter = 0;
    }
}

TEST_F(ScriptTiming, AnEndedWaitLeavesTheFieldUntilItsNextRedraw) {
    runFile("$W 62\nNEXT\n");
    scriptStep();
    EXPECT_EQ(scriptField(), " WAIT ");
    EXPECT_TRUE(scriptFieldBlinks());
    terminal.lastReceivedChar = '>';
    scriptStep();
    EXPECT_EQ(sent(), "NEXT\r");
    EXPECT_EQ(terminal.waitCharacter, 0);
    // The matching byte is used up, so the same '>' cannot satisfy a second $W 62.
    EXPECT_EQ(terminal.lastReceivedChar, 0);
    EXPECT_EQ(scriptField(), " WAIT ");
}

TEST_F(ScriptTiming, AWaitFromTheCommandTextAloneIsCancelledAtOnce) {
    // Lines in the command text end in CR. With no script running, NEXT must go out on the
    // following pass although no '>' arrives.
    terminal.commandText = "$W 62\rNEXT\r";
    scriptStep();
    EXPECT_EQ(terminal.waitCharacter, 0);
    EXPECT_EQ(scriptField(), "Script");
    scriptStep();
    EXPECT_EQ(sent(), "NEXT\r");
}

TEST_F(ScriptTiming, APauseAndAWaitMustBothEnd) {
    runFile("$W 62\nNEXT\n");
    scriptStep();
    // The pause is set by hand while the wait is pending. The next pass may end the wait but must
    // not send; the line goes when the clock reaches the deadline 100 hundredths later.
    terminal.pauseActive = 1;
    terminal.pauseDeadline = clock_.current + TimeStamp(100, 0);
    terminal.lastReceivedChar = '>';
    scriptStep();
    EXPECT_EQ(terminal.waitCharacter, 0);
    EXPECT_EQ(sent(), "");
    clock_.advance(100);
    scriptStep();
    EXPECT_EQ(sent(), "NEXT\r");
}

TEST_F(ScriptTiming, IdleWaitHelpersTellWhenTheNextLineCanBeTaken) {
    EXPECT_FALSE(scriptCanProceed(clock_.current)) << "no script";
    EXPECT_FALSE(scriptPauseEnd().has_value());

    runFile("$D 2\nA\n$W 62\nB\n");
    EXPECT_TRUE(scriptCanProceed(clock_.current));
    scriptStep();
    // $D 2 is 200 hundredths counted from the pass that took it. The checks at 199 and 200 fix the
    // boundary: the deadline itself already counts as over.
    const TimeStamp deadline = clock_.current + TimeStamp(200, 0);
    EXPECT_EQ(scriptPauseEnd(), std::optional<TimeStamp>(deadline));
    EXPECT_FALSE(scriptCanProceed(clock_.current + TimeStamp(199, 0)));
    EXPECT_TRUE(scriptCanProceed(deadline));
    clock_.current = deadline;
    scriptStep();
    EXPECT_EQ(sent(), "A\r");
    EXPECT_FALSE(scriptPauseEnd().has_value());
    scriptStep();
    EXPECT_FALSE(scriptCanProceed(clock_.current)) << "waiting for a character";
    // The answer changes as soon as the byte is there, without a pass in between, and asking
    // leaves the wait in place.
    terminal.lastReceivedChar = '>';
    EXPECT_TRUE(scriptCanProceed(clock_.current));

    terminal.commandText = "";
    terminal.scriptActive = 0;
    terminal.pauseActive = 1;
    EXPECT_FALSE(scriptPauseEnd().has_value()) << "a pause without a script needs no pass";
}

TEST_F(ScriptTiming, StartingOverWithoutHavingDoneAnythingHoldsTheScriptAMoment) {
    struct Case {
        const char* file;
        bool held;        // once the loop has gone round
        std::string sent; // by then, or in 20 passes
    };
    // Sending a line or queueing an annotation counts as having done something; comments, $d and
    // restarting do not. $G RUN.SCR starts itself, since runFile() writes each script under that
    // name. For "A\n$R\n", 20 passes are 10 rounds of two lines, hence ten times A.
    const Case cases[] = {
        {"$R\n", true, ""},           {"; a comment only\n$d 0\n$R\n", true, ""},
        {"$G RUN.SCR\n", true, ""},   {"A\n$R\n", false, "A\rA\rA\rA\rA\rA\rA\rA\rA\rA\r"},
        {"$P note\n$R\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        sent();
        terminal.annotationText = "";
        // Makes each case begin like a first start, whatever the loop of the previous case left
        // behind.
        terminal.scriptMadeProgress = 1;
        terminal.scriptHeld = 0;
        runFile(c.file);
        // The first start over follows a start; the next follows a round of the loop.
        for (int pass = 0; pass < 20 && !(c.held && terminal.scriptHeld); ++pass) {
            scriptStep();
        }
        if (c.held) {
            // The clock stands still during the passes, so the hold of 5 hundredths can be
            // computed from the current time after the loop.
            const TimeStamp holdEnd = clock_.current + TimeStamp(5, 0);
            EXPECT_FALSE(scriptCanProceed(clock_.current));
            EXPECT_EQ(scriptPauseEnd(), std::optional<TimeStamp>(holdEnd))
                << "the idle wait sleeps until then";
            EXPECT_TRUE(scriptCanProceed(holdEnd));
        } else {
            EXPECT_TRUE(scriptCanProceed(clock_.current));
        }
        EXPECT_EQ(sent(), c.sent);
        // These scripts restart themselves without end, so the test has to stop them by hand.
        terminal.scriptInput.close();
        terminal.scriptActive = 0;
    }
}

TEST_F(ScriptTiming, AWaitSatisfiedCountsAsProgressOfTheLoop) {
    // This loop sends nothing; the wait that ended is the one thing that can keep its $R from
    // being held.
    runFile("$W 62\n$R\n");
    scriptStep(); // $W
    terminal.lastReceivedChar = '>';
    scriptStep(); // the wait ends, $R
    EXPECT_EQ(terminal.scriptHeld, 0);
    EXPECT_TRUE(scriptCanProceed(clock_.current));
}

} // namespace
