// URLs, remote path splitting and the command line of skiffline-cli.
#include <gtest/gtest.h>

#include "cli/CliOptions.h"
#include "cli/FtpUrl.h"

namespace {

TEST(FtpUrl, FullFormIsPercentDecoded) {
  FtpUrl u;
  std::string error;
  ASSERT_TRUE(ParseFtpUrl("ftp://bo%40b:p%3Aw@example.test:2121/a%20b/c.txt", u, error)) << error;
  EXPECT_TRUE(u.hasUser);
  EXPECT_EQ(u.user, "bo@b");
  EXPECT_EQ(u.password, "p:w");
  EXPECT_EQ(u.host, "example.test");
  EXPECT_EQ(u.port, 2121);
  EXPECT_EQ(u.path, "/a b/c.txt");
  EXPECT_FALSE(u.directory);
}

TEST(FtpUrl, DefaultsAndDirectories) {
  FtpUrl u;
  std::string error;
  ASSERT_TRUE(ParseFtpUrl("ftp://host", u, error));
  EXPECT_FALSE(u.hasUser);
  EXPECT_EQ(u.port, 0);
  EXPECT_EQ(u.path, "/");
  EXPECT_TRUE(u.directory);
  ASSERT_TRUE(ParseFtpUrl("ftp://host/dir/", u, error));
  EXPECT_TRUE(u.directory);
}

TEST(FtpUrl, MalformedOnesAreRefused) {
  FtpUrl u;
  std::string error;
  for (const char* bad : {"http://host/", "ftp://", "ftp:///path", "ftp://host:0/", "ftp://host:70000/",
                          "ftp://host:12a/", "ftp://host/%zz", "ftp://host/a%0d%0aDELE%20b",
                          "ftp://host/a%00b", "ftp://host/%4"})
    EXPECT_FALSE(ParseFtpUrl(bad, u, error)) << bad;
}

TEST(FtpUrl, SplitRemotePath) {
  std::string parent, name;
  SplitRemotePath("/a/b", parent, name);
  EXPECT_EQ(parent + "|" + name, "/a|b");
  SplitRemotePath("/a/b/", parent, name);
  EXPECT_EQ(parent + "|" + name, "/a|b");
  SplitRemotePath("/b", parent, name);
  EXPECT_EQ(parent + "|" + name, "/|b");
  SplitRemotePath("/", parent, name);
  EXPECT_EQ(parent + "|" + name, "/|");
  SplitRemotePath("b", parent, name);
  EXPECT_EQ(parent + "|" + name, "|b");
}

TEST(CliOptions, OptionsBeforeOrAfterTheCommand) {
  CliOptions o;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({"--quiet", "get", "ftp://h/x", "--exists", "overwrite", "D"}, o, error))
      << error;
  EXPECT_EQ(o.command, CliCommand::Get);
  EXPECT_EQ(o.args, (std::vector<std::string>{"ftp://h/x", "D"}));
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.exists, ExistsMode::Overwrite);
  ASSERT_TRUE(ParseCliOptions({"ls", "/pub", "--site=home"}, o, error));
  EXPECT_EQ(o.site, "home");
  ASSERT_TRUE(ParseCliOptions({"rm", "--", "-odd"}, o, error));
  EXPECT_EQ(o.args, std::vector<std::string>{"-odd"});
}

TEST(CliOptions, ActiveAndPassiveAreRememberedAndTheLastOneCounts) {
  CliOptions o;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({"ls", "ftp://h/"}, o, error));
  EXPECT_FALSE(o.passive.has_value());
  ASSERT_TRUE(ParseCliOptions({"--active", "ls", "ftp://h/"}, o, error));
  EXPECT_EQ(o.passive, false);
  ASSERT_TRUE(ParseCliOptions({"ls", "ftp://h/", "--active", "--passive"}, o, error));
  EXPECT_EQ(o.passive, true);
  EXPECT_NE(CliUsage().find("--active"), std::string::npos);
  EXPECT_NE(CliUsage().find("--passive"), std::string::npos);
}

TEST(FtpUrl, Ipv6HostsStandInBrackets) {
  FtpUrl u;
  std::string error;
  ASSERT_TRUE(ParseFtpUrl("ftp://me:pw@[2001:db8::1]:2121/pub/", u, error)) << error;
  EXPECT_EQ(u.host, "2001:db8::1");
  EXPECT_EQ(u.port, 2121);
  EXPECT_EQ(u.path, "/pub/");
  EXPECT_EQ(SiteAddressOf(u.host, u.port), "[2001:db8::1]:2121");
  ASSERT_TRUE(ParseFtpUrl("ftp://[::1]/x", u, error)) << error;
  EXPECT_EQ(u.host, "::1");
  EXPECT_EQ(u.port, 0);
  EXPECT_EQ(SiteAddressOf(u.host, 0), "[::1]");
  EXPECT_EQ(SiteAddressOf("example.org", 21), "example.org:21");
  for (const char* bad : {"ftp://2001:db8::1/x", "ftp://[::1/x", "ftp://[::1]:0/x", "ftp://[nohost]/x"})
    EXPECT_FALSE(ParseFtpUrl(bad, u, error)) << bad;
}

TEST(CliOptions, UsageErrors) {
  CliOptions o;
  std::string error;
  EXPECT_FALSE(ParseCliOptions({}, o, error));
  EXPECT_FALSE(ParseCliOptions({"fetch", "x"}, o, error));
  EXPECT_FALSE(ParseCliOptions({"ls"}, o, error));
  EXPECT_FALSE(ParseCliOptions({"put", "a"}, o, error));
  EXPECT_FALSE(ParseCliOptions({"get", "a", "b", "c"}, o, error));
  EXPECT_FALSE(ParseCliOptions({"ls", "u", "--exists", "maybe"}, o, error));
  EXPECT_FALSE(ParseCliOptions({"ls", "u", "--site"}, o, error));
  EXPECT_FALSE(ParseCliOptions({"ls", "u", "--verbose"}, o, error));
  EXPECT_TRUE(ParseCliOptions({"--help"}, o, error));
  EXPECT_TRUE(o.help);
}

}  // namespace
