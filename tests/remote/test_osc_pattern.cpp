// Address patterns of received messages against our fixed addresses.
#include "remote/osc/OscPattern.h"

#include <gtest/gtest.h>

using tessaly::remote::MatchOSCPattern;

// A pattern must match the whole address. '?' takes exactly one character and '*' any run, both
// including "/". "[...]" takes one character from a list or range, negated by "!". "{...}" tries
// each comma-separated alternative. An unclosed set or brace matches nothing.
TEST(OscPattern, TableOfCases) {
    const struct {
        const char* pattern;
        const char* address;
        bool match;
    } cases[] = {
        {"/vxsound", "/vxsound", true},
        {"/vxsound", "/vxsound/play", false},
        {"/vxsound/play", "/vxsound", false},
        {"/VXSOUND", "/vxsound", false}, // case matters
        {"", "", true},
        {"", "/a", false},
        // ?
        {"/vx?ound", "/vxsound", true},
        {"/vx?", "/vx", false},
        {"/a?c", "/a/c", true}, // any one character, "/" included
        // *
        {"/vx*", "/vxsound", true},
        {"/vx*", "/vx", true},
        {"*", "/vxsound/play", true},
        {"*", "", true},
        {"/*/play", "/vxsound/play", true},
        {"/*/play", "/vxsound/stop", false},
        {"/v*d/*y", "/vxsound/play", true},
        {"/v*d*d", "/vxsound", false},
        {"/a**b", "/ab", true},
        {"/*s*s*", "/vxsound/stops", true},
        // [...]
        {"/ch/[0-9]", "/ch/7", true},
        {"/ch/[0-9]", "/ch/a", false},
        {"/ch/[9-0]", "/ch/5", true}, // a reversed range still spans the same characters
        {"/ch/[!0-9]", "/ch/a", true},
        {"/ch/[!0-9]", "/ch/3", false},
        {"/ch/[abc]x", "/ch/bx", true},
        {"/ch/[abc]x", "/ch/dx", false},
        {"/ch/[a-cx-z]", "/ch/y", true},
        {"/ch/[-a]", "/ch/-", true}, // "-" first stands for itself
        {"/ch/[a-]", "/ch/-", true}, // and last
        {"/ch/[a-]", "/ch/b", false},
        {"/ch/[!]", "/ch/q", true},
        {"/ch/[]", "/ch/q", false},
        {"/ch/[!a]", "/ch/", false},  // a set needs a character
        {"/ch/[0-9", "/ch/1", false}, // unclosed set matches nothing
        // {...}
        {"/vxsound/{play,stop}", "/vxsound/stop", true},
        {"/vxsound/{play,stop}", "/vxsound/pause", false},
        {"/vxsound/{pl,play}", "/vxsound/play", true},
        {"/vxsound/{play,}", "/vxsound/", true},
        {"/vxsound/{}", "/vxsound/", true},
        {"/vxsound/{play", "/vxsound/play", false}, // unclosed
        {"/{a,b}/{c,d}", "/b/c", true},
        {"/{a,b}*{c,d}", "/a/x/d", true},
        // combined
        {"/vx*/[p-q]?{ay,use}", "/vxsound/pause", true},
        {"/vx*/[p-q]?{ay,use}", "/vxsound/play", true},
        {"/vx*/[p-q]?{ay,use}", "/vxsound/stop", false},
        // characters that are special elsewhere are literal here
        {"/a.b+c(d)", "/a.b+c(d)", true},
        {"/a]b}", "/a]b}", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchOSCPattern(c.pattern, c.address), c.match)
            << c.pattern << " vs " << c.address;
}

TEST(OscPattern, HostilePatternsFinishAndDoNotMatchWrongly) {
    // Patterns that would take exponential time in a backtracking matcher.
    const QString address = QString(60, QLatin1Char('a')) + QLatin1Char('b');
    QString stars;
    for (int i = 0; i < 2000; ++i)
        stars += QStringLiteral("a*");
    EXPECT_FALSE(MatchOSCPattern(stars + QStringLiteral("c"), address));
    EXPECT_TRUE(MatchOSCPattern(QStringLiteral("*a*a*a*a*a*a*a*a*a*a*b"), address));
    QString alternatives;
    // Each "{a,aa,}" takes two, one or no 'a', so sixty groups can take exactly the sixty 'a'
    // before the "b" and never the "c".
    for (int i = 0; i < 60; ++i)
        alternatives += QStringLiteral("{a,aa,}");
    EXPECT_FALSE(MatchOSCPattern(alternatives + QStringLiteral("c"), address));
    EXPECT_TRUE(MatchOSCPattern(alternatives + QStringLiteral("b"), address));
    // A full-datagram pattern against a short address.
    EXPECT_FALSE(MatchOSCPattern(QString(65000, QLatin1Char('[')), QStringLiteral("/vxsound")));
    EXPECT_TRUE(MatchOSCPattern(QString(65000, QLatin1Char('*')), QStringLiteral("/vxsound")));
}
