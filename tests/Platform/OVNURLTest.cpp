#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Network/OVNURL.h"
#include "Platform/Objects/OVNClass.h"
#include "Platform/Objects/OVNException.h"
#include "Support/TemporaryDirectory.h"

namespace {

using Examples = std::vector<std::pair<const char*, const char*>>;

void expectResolutions(const Examples& examples) {
  const auto base = OVNURL::URLWithString("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  for (const auto& [reference, target] : examples) {
    const auto url = OVNURL::URLWithString(reference, base);
    ASSERT_TRUE(url) << reference;
    EXPECT_EQ(url->absoluteString(), target) << reference;
    EXPECT_EQ(url->relativeString(), reference);
    EXPECT_EQ(url->baseURL(), base);
  }
}

// RFC 3986, section 5.4.1.
TEST(OVNURLTest, ResolvesTheNormalExamples) {
  expectResolutions({{"g:h", "g:h"},
                     {"g", "http://a/b/c/g"},
                     {"./g", "http://a/b/c/g"},
                     {"g/", "http://a/b/c/g/"},
                     {"/g", "http://a/g"},
                     {"//g", "http://g"},
                     {"?y", "http://a/b/c/d;p?y"},
                     {"g?y", "http://a/b/c/g?y"},
                     {"#s", "http://a/b/c/d;p?q#s"},
                     {"g#s", "http://a/b/c/g#s"},
                     {"g?y#s", "http://a/b/c/g?y#s"},
                     {";x", "http://a/b/c/;x"},
                     {"g;x", "http://a/b/c/g;x"},
                     {"g;x?y#s", "http://a/b/c/g;x?y#s"},
                     {"", "http://a/b/c/d;p?q"},
                     {".", "http://a/b/c/"},
                     {"./", "http://a/b/c/"},
                     {"..", "http://a/b/"},
                     {"../", "http://a/b/"},
                     {"../g", "http://a/b/g"},
                     {"../..", "http://a/"},
                     {"../../", "http://a/"},
                     {"../../g", "http://a/g"}});
}

// RFC 3986, section 5.4.2 (a strict parser for "http:g").
TEST(OVNURLTest, ResolvesTheAbnormalExamples) {
  expectResolutions({{"../../../g", "http://a/g"},
                     {"../../../../g", "http://a/g"},
                     {"/./g", "http://a/g"},
                     {"/../g", "http://a/g"},
                     {"g.", "http://a/b/c/g."},
                     {".g", "http://a/b/c/.g"},
                     {"g..", "http://a/b/c/g.."},
                     {"..g", "http://a/b/c/..g"},
                     {"./../g", "http://a/b/g"},
                     {"./g/.", "http://a/b/c/g/"},
                     {"g/./h", "http://a/b/c/g/h"},
                     {"g/../h", "http://a/b/c/h"},
                     {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
                     {"g;x=1/../y", "http://a/b/c/y"},
                     {"g?y/./x", "http://a/b/c/g?y/./x"},
                     {"g?y/../x", "http://a/b/c/g?y/../x"},
                     {"g#s/./x", "http://a/b/c/g#s/./x"},
                     {"g#s/../x", "http://a/b/c/g#s/../x"},
                     {"http:g", "http:g"}});
}

TEST(OVNURLTest, TextThatIsNotAURIReferenceGivesNull) {
  for (const char* text : {"http://a b/", "http://a/b c", " http://a/", "%zz", "a%2", "http://a/%", "http://[::1",
                           "http://a]/", "http://[::g]/", "http://a/\x01", "http://a/\xC3\xA9", "http://a:b:c/",
                           "http://a:65536/", "a[b", "http://a/#f#g"}) {
    EXPECT_FALSE(OVNURL::URLWithString(text)) << text;
    EXPECT_FALSE(OVNURL::URLWithString(text, OVNURL::URLWithString("http://a/"))) << text;
  }
  EXPECT_FALSE(OVNURL::URLWithString(std::string("http://a/\0b", 11)));
  for (const char* text : {"", "?", "a/b", "mailto:x@y", "http://a:65535/", "http://a/%C3%A9"}) {
    EXPECT_TRUE(OVNURL::URLWithString(text)) << text;
  }
}

TEST(OVNURLTest, GivesTheComponentsAsThePlatformDoes) {
  const auto url = OVNURL::URLWithString("https://us%65r:p%40ss@Example.com:8080/a%20b/c/?q=1&r=%2F#frag%20x");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->user(), "user");
  EXPECT_EQ(url->password(), "p%40ss");
  EXPECT_EQ(url->host(), "Example.com");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->path(), "/a b/c");
  EXPECT_EQ(url->percentEncodedPath(), "/a%20b/c/");
  EXPECT_EQ(url->query(), "q=1&r=%2F");
  EXPECT_EQ(url->fragment(), "frag%20x");
  EXPECT_EQ(url->pathComponents(), (std::vector<std::string>{"/", "a b", "c"}));
  EXPECT_EQ(url->lastPathComponent(), "c");
  EXPECT_EQ(url->absoluteString(), url->relativeString());
  EXPECT_FALSE(url->baseURL());

  const auto bare = OVNURL::URLWithString("http://a");
  EXPECT_EQ(bare->path(), "");
  EXPECT_EQ(bare->lastPathComponent(), "");
  EXPECT_FALSE(bare->port());
  EXPECT_FALSE(bare->user());
  EXPECT_EQ(OVNURL::URLWithString("http://a/")->path(), "/");
  EXPECT_EQ(OVNURL::URLWithString("http://a/")->lastPathComponent(), "/");
  EXPECT_FALSE(OVNURL::URLWithString("http://a/%FF")->path());  // not UTF-8

  const auto relative = OVNURL::URLWithString("a/b?x");
  EXPECT_FALSE(relative->scheme());
  EXPECT_FALSE(relative->host());
  EXPECT_EQ(relative->path(), "a/b");
  EXPECT_EQ(relative->absoluteString(), "a/b?x");
}

TEST(OVNURLTest, TellsAnAbsentQueryFromAnEmptyOne) {
  EXPECT_FALSE(OVNURL::URLWithString("http://a/b")->query());
  EXPECT_EQ(OVNURL::URLWithString("http://a/b?")->query(), "");
  EXPECT_FALSE(OVNURL::URLWithString("http://a/b")->fragment());
  EXPECT_EQ(OVNURL::URLWithString("http://a/b#")->fragment(), "");
  EXPECT_EQ(OVNURL::URLWithString("?", OVNURL::URLWithString("http://a/b?q"))->absoluteString(), "http://a/b?");
}

TEST(OVNURLTest, ReadsIPv6HostsAndPorts) {
  const auto url = OVNURL::URLWithString("http://[2001:db8::7]:8080/a/b");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host(), "2001:db8::7");
  EXPECT_EQ(url->port(), 8080);
  // Resolution keeps the literal as written.
  EXPECT_EQ(OVNURL::URLWithString("../c", url)->absoluteString(), "http://[2001:db8::7]:8080/c");
  EXPECT_EQ(OVNURL::URLWithString("http://[::1]/")->host(), "::1");
  EXPECT_FALSE(OVNURL::URLWithString("http://[::1]/")->port());
  EXPECT_FALSE(OVNURL::URLWithString("http://a:/")->port());
  EXPECT_EQ(OVNURL::URLWithString("http://a:0080/")->port(), 80);
}

TEST(OVNURLTest, ResolvedURLsAnswerForTheirAbsoluteForm) {
  const auto base = OVNURL::URLWithString("http://h:81/a/b/c");
  const auto url = OVNURL::URLWithString("../g%20h?x#y", base);
  EXPECT_EQ(url->host(), "h");
  EXPECT_EQ(url->port(), 81);
  EXPECT_EQ(url->path(), "/a/g h");
  EXPECT_EQ(url->query(), "x");
  EXPECT_EQ(url->description(), "http://h:81/a/g%20h?x#y");
  const auto absolute = url->absoluteURL();
  EXPECT_FALSE(absolute->baseURL());
  EXPECT_EQ(absolute->relativeString(), "http://h:81/a/g%20h?x#y");
  EXPECT_EQ(base->absoluteURL(), base);

  // A base without a scheme still merges paths.
  EXPECT_EQ(OVNURL::URLWithString("g", OVNURL::URLWithString("a/b"))->absoluteString(), "a/g");
  EXPECT_EQ(OVNURL::URLWithString("../x", OVNURL::URLWithString("//h/p/q"))->absoluteString(), "//h/x");
  // A base of a base counts through its absolute form.
  const auto nested = OVNURL::URLWithString("d/", OVNURL::URLWithString("c/", OVNURL::URLWithString("http://a/b/")));
  EXPECT_EQ(OVNURL::URLWithString("e", nested)->absoluteString(), "http://a/b/c/d/e");
}

TEST(OVNURLTest, AppendsPathComponents) {
  EXPECT_EQ(OVNURL::URLWithString("http://a/b?q#f")->URLByAppendingPathComponent("c d;e")->absoluteString(),
            "http://a/b/c%20d%3Be?q#f");
  EXPECT_EQ(OVNURL::URLWithString("http://a/b/")->URLByAppendingPathComponent("c/d")->absoluteString(),
            "http://a/b/c/d");
  EXPECT_EQ(OVNURL::URLWithString("http://a")->URLByAppendingPathComponent("\xC3\xA9")->absoluteString(),
            "http://a/%C3%A9");
  const auto base = OVNURL::URLWithString("http://a/v1/");
  const auto appended = OVNURL::URLWithString("obs", base)->URLByAppendingPathComponent("x?");
  EXPECT_EQ(appended->relativeString(), "obs/x%3F");
  EXPECT_EQ(appended->baseURL(), base);
  EXPECT_EQ(appended->absoluteString(), "http://a/v1/obs/x%3F");
  EXPECT_EQ(OVNURL::URLWithString("?q", base)->URLByAppendingPathComponent("x")->absoluteString(), "http://a/v1/x?q");
}

TEST(OVNURLTest, MakesFileURLs) {
  const auto file = OVNURL::fileURLWithPath("/tmp/a b/\xC3\xA9.txt");
  EXPECT_EQ(file->absoluteString(), "file:///tmp/a%20b/%C3%A9.txt");
  EXPECT_TRUE(file->isFileURL());
  EXPECT_EQ(file->path(), "/tmp/a b/\xC3\xA9.txt");
  EXPECT_FALSE(OVNURL::URLWithString("http://a/")->isFileURL());
  EXPECT_TRUE(OVNURL::URLWithString("FILE:///x")->isFileURL());

  TemporaryDirectory directory("ovnurl");
  EXPECT_EQ(OVNURL::fileURLWithPath(directory.path())->absoluteString(), "file://" + directory.path() + "/");

  const auto relative = OVNURL::fileURLWithPath("x y:z");
  EXPECT_EQ(relative->relativeString(), "x%20y%3Az");
  EXPECT_EQ(relative->baseURL()->path(), std::filesystem::current_path().string());
  EXPECT_TRUE(relative->isFileURL());
  try {
    OVNURL::fileURLWithPath("");
    ADD_FAILURE() << "an empty path must throw";
  } catch (const OVNException& e) {
    EXPECT_EQ(e.name(), OVNInvalidArgumentException);
  }
}

TEST(OVNURLTest, ComparesAndPrintsByItsStrings) {
  const auto base = OVNURL::URLWithString("http://a/b/");
  EXPECT_TRUE(
      OVNURL::URLWithString("c", base)->isEqual(*OVNURL::URLWithString("c", OVNURL::URLWithString("http://a/b/"))));
  EXPECT_EQ(OVNURL::URLWithString("c", base)->hash(), OVNURL::URLWithString("c", base)->hash());
  // Same target, different forms: not equal.
  EXPECT_FALSE(OVNURL::URLWithString("c", base)->isEqual(*OVNURL::URLWithString("http://a/b/c")));
  EXPECT_FALSE(OVNURL::URLWithString("c", base)->isEqual(*OVNURL::URLWithString("c")));

  const auto url = OVNURL::URLWithString("c?x", base);
  EXPECT_EQ(OVNValue(url).description(), "http://a/b/c?x");
  EXPECT_EQ(url->className(), "NSURL");
  EXPECT_EQ(OVNClass::named("NSURL"), &OVNURL::classObject());
  EXPECT_EQ(url->valueForKey("host"), OVNValue("a"));
  EXPECT_EQ(url->valueForKeyPath("baseURL.absoluteString"), OVNValue("http://a/b/"));
  EXPECT_EQ(url->copy(), url);
}

}  // namespace
