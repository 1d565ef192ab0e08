#include "platform/cookie_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/cookie_machine.h"

namespace {

constexpr const char* kUrl = "http://www.example.test";

class CookieStore : public CookieMachine {};

BOOL Set(const char* url, const std::string& text) {
    SetLastError(0);
    return InternetSetCookieA(url, nullptr, text.c_str());
}

// The error of a call that fails; 0 when it succeeds.
DWORD SetError(const char* url, const std::string& text) {
    return Set(url, text) ? 0 : GetLastError();
}

// "name=value" of each cookie with what it bears beside the usual.
std::vector<std::string> Stored() {
    std::vector<std::string> stored;
    for (const CookieRow& row : CookieRows()) {
        stored.push_back(row.name + "=" + row.value + (row.path == "/" ? "" : " " + row.path) +
                         (row.isSecure ? " secure" : "") + (row.isHttpOnly ? " httponly" : "") +
                         (row.expires == 0 ? "" : " lasting"));
    }
    return stored;
}

TEST_F(CookieStore, NoCookieIsNoMoreItems) {
    DWORD size = 7;
    EXPECT_FALSE(InternetGetCookieA(kUrl, nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_FALSE(std::filesystem::exists(CookieFilePath()));
}

TEST_F(CookieStore, BothCallsOfAReadSeeOneState) {
    ASSERT_TRUE(Set(kUrl, "a=1; b=2"));
    DWORD size = 0;
    ASSERT_TRUE(InternetGetCookieA(kUrl, nullptr, nullptr, &size));
    EXPECT_EQ(size, sizeof "a=1; b=2");
    WriteCookieFile(".example.test\tTRUE\t/\tFALSE\t0\tlonger\tthan before\n");
    char small[4];
    DWORD smallSize = sizeof small;
    EXPECT_FALSE(InternetGetCookieA(kUrl, nullptr, small, &smallSize));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(smallSize, size);
    std::string buffer(size, '#');
    ASSERT_TRUE(InternetGetCookieA(kUrl, nullptr, buffer.data(), &size));
    EXPECT_STREQ(buffer.c_str(), "a=1; b=2");
    EXPECT_EQ(VisibleCookies(kUrl), "longer=than before");
}

TEST_F(CookieStore, AnAnswerKeptForTheBufferIsForItsUrlAlone) {
    WriteCookieFile("one.test\tTRUE\t/\tFALSE\t0\tn\tone\ntwo.test\tTRUE\t/\tFALSE\t0\tn\ttwo\n");
    char buffer[64];
    DWORD size = 0;
    ASSERT_TRUE(InternetGetCookieA("http://one.test", nullptr, nullptr, &size));
    size = sizeof buffer;
    ASSERT_TRUE(InternetGetCookieA("http://two.test", nullptr, buffer, &size));
    EXPECT_STREQ(buffer, "n=two");
    ASSERT_TRUE(InternetGetCookieA("http://one.test", nullptr, nullptr, &size));
    ASSERT_TRUE(Set("http://one.test", "n=new"));
    size = sizeof buffer;
    ASSERT_TRUE(InternetGetCookieA("http://one.test", nullptr, buffer, &size));
    EXPECT_STREQ(buffer, "n=new");
}

TEST_F(CookieStore, CookiesComeInTheOrderOfTheirLastStoring) {
    EXPECT_TRUE(Set(kUrl, "a=1"));
    EXPECT_TRUE(Set(kUrl, "b=2;expires=Fri, 5-Mar-2032  9: 7: 5 GMT"));
    EXPECT_TRUE(Set(kUrl, "c=\xC3\xA4\xFF"));
    EXPECT_EQ(VisibleCookies(kUrl), "a=1; b=2; c=\xC3\xA4\xFF");
    EXPECT_TRUE(Set(kUrl, "a=4"));
    EXPECT_EQ(VisibleCookies(kUrl), "b=2; c=\xC3\xA4\xFF; a=4");
    EXPECT_EQ(CookieRows()[0].expires, 1962090425);
    EXPECT_TRUE(Set(kUrl, "b=2;expires=Fri, 5-Mar-1999  9: 7: 5 GMT"));
    EXPECT_TRUE(Set(kUrl, "a=other;expires=Thu, 01 Jan 1970 00:00:00 GMT"));
    EXPECT_TRUE(Set(kUrl, "unknown=1;max-age=0"));
    EXPECT_EQ(VisibleCookies(kUrl), "c=\xC3\xA4\xFF");
}

TEST_F(CookieStore, UrlsAndWhatTheyReach) {
    ASSERT_TRUE(Set("http://example.test", "a=1"));
    const struct {
        const char* url;
        DWORD error;
    } cases[] = {
        {"http://example.test", 0},
        {"https://www.EXAMPLE.test/deep/path?q#f", 0},
        {"HTTP://user:secret@example.test:8080", 0},
        {"http://example.test\\other.test/", 0},
        {"http://test", ERROR_NO_MORE_ITEMS},
        {"http://otherexample.test", ERROR_NO_MORE_ITEMS},
        {"http://example.test.other.test", ERROR_NO_MORE_ITEMS},
        {"http://other.test/example.test", ERROR_NO_MORE_ITEMS},
        {"http://example.test@other.test", ERROR_NO_MORE_ITEMS},
        {"", ERROR_INVALID_PARAMETER},
        {"http://", ERROR_INVALID_PARAMETER},
        {"http:///example.test", ERROR_INVALID_PARAMETER},
        {"http://exam\tple.test", ERROR_INVALID_PARAMETER},
        {"http://[::1", ERROR_INVALID_PARAMETER},
        {"example.test", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"example.test/?at=http://example.test", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"://example.test", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
    };
    for (const auto& [url, error] : cases) {
        DWORD size = 0;
        SetLastError(0);
        EXPECT_EQ(InternetGetCookieA(url, nullptr, nullptr, &size), error == 0) << url;
        EXPECT_EQ(GetLastError(), error) << url;
    }
}

TEST_F(CookieStore, ReadingHonoursWhatEachCookieBears) {
    const std::string soon = std::to_string(std::time(nullptr) + 1000);
    const std::string past = std::to_string(std::time(nullptr) - 1000);
    WriteCookieFile(".example.test\tTRUE\t/\tFALSE\t" + soon + "\tlasting\t1\r\n" +      //
                    ".example.test\tTRUE\t/\tFALSE\t" + past + "\texpired\t1\n" +        //
                    "Example.Test\tFALSE\t/\tFALSE\t0\thostonly\t1\n" +                  //
                    "example.test\ttrue\t/shop\tFALSE\t\tpath\t1\n" +                    //
                    ".example.test\tTRUE\t/\tTRUE\t1e9\tbad-expiry\t1\n" +               //
                    ".example.test\tTRUE\t/\tTRUE\t99999999999999999999\tsecure\t1\n" +  //
                    "#HttpOnly_.example.test\tTRUE\t/\tFALSE\t0\thidden\t1\n" +          //
                    "127.0.0.1\tTRUE\t/\tFALSE\t0\taddress\t1\n" +                       //
                    "1.0.0.127\tTRUE\t/\tFALSE\t0\tother-address\t1\n" +                 //
                    ".example.test\tTRUE\t/\tFALSE\t0\tempty\n" +                        //
                    ".example.test\tTRUE\t/\tFALSE\t0\tsplit\ta;b\n" +                   //
                    ".example.test\tTRUE\t/\tFALSE\t0\tsplit=name\tv\n" +                //
                    ".example.test\tTRUE\t/\tFALSE\t0\ttab\ta\tb\n");
    EXPECT_EQ(VisibleCookies("http://example.test/shopping"), "lasting=1; hostonly=1; empty=");
    EXPECT_EQ(VisibleCookies("http://www.example.test/shop/1"), "lasting=1; path=1; empty=");
    EXPECT_EQ(VisibleCookies("https://a.example.test/shop"), "lasting=1; path=1; secure=1; empty=");
    EXPECT_EQ(VisibleCookies("http://127.0.0.1:80/"), "address=1");
    EXPECT_EQ(VisibleCookies("http://5.127.0.0.1"), "address=1");
    EXPECT_EQ(VisibleCookies("http://x.1.0.0.127"), "other-address=1");
}

TEST_F(CookieStore, TheDomainMustCoverTheHost) {
    ASSERT_TRUE(Set(kUrl, "a=1"));
    const std::string before = ReadCookieFile();
    for (const char* domain : {"other.test", "w.example.test", "sub.www.example.test", "test",
                               ".test", "ww.example.test", "www.example.test:80"}) {
        EXPECT_EQ(SetError(kUrl, std::string("a=2;domain=") + domain), ERROR_INVALID_PARAMETER)
            << domain;
    }
    EXPECT_EQ(SetError("http://10.0.0.1", "a=2;domain=0.0.1"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReadCookieFile(), before);

    EXPECT_TRUE(Set(kUrl, "b=1; Domain=.Example.TEST"));
    EXPECT_TRUE(Set("http://localhost:99/", "c=1;domain=localhost"));
    EXPECT_TRUE(Set("http://[::1]:99/", "d=1;domain=::1"));
    EXPECT_THAT(ReadCookieFile(), testing::EndsWith(".example.test\tTRUE\t/\tFALSE\t0\tb\t1\n"
                                                    ".localhost\tTRUE\t/\tFALSE\t0\tc\t1\n"
                                                    "::1\tFALSE\t/\tFALSE\t0\td\t1\n"));
}

TEST_F(CookieStore, PairsAndAttributesOfAText) {
    const struct {
        const char* text;
        std::vector<std::string> stored;
    } cases[] = {
        {"a=1; b=2;domain=example.test;max-age=9", {"a=1 lasting", "b=2 lasting"}},
        {"a=1; path=/shop ; SECURE; HttpOnly; SameSite=Lax; Priority=High; Partitioned",
         {"a=1 /shop secure httponly"}},
        {"a=1;path=shop", {"a=1"}},
        {"domain=1", {"domain=1"}},
        {" ; path=x; secure=y; b=2; path=/p", {"path=x /p", "secure=y /p", "b=2 /p"}},
        // Tight attributes end at the first loose segment.
        {"a=1; secure=2;domain=www.example.test;max-age=5", {"a=1 lasting", "secure=2 lasting"}},
        {"a=b=c; d= e f ;max-age=5", {"a=b=c lasting", "d= e f  lasting"}},
        {"a=;max-age=5", {"a= lasting"}},
        {"a=1;max-age=soon", {"a=1"}},
        {"a=1;max-age=99999999999999999999", {"a=1 lasting"}},
        {"a=1; expires=gibberish", {"a=1"}},
        {"a=1; expires=Fri, 5-Mar-1999 00:00:00 GMT; max-age=5", {"a=1 lasting"}},
        {"a=1; max-age=-1; expires=Fri, 5-Mar-2032 00:00:00 GMT", {}},
        {"a=1; version=1", {"a=1", "version=1"}},
    };
    for (const auto& [text, stored] : cases) {
        SetUp();
        EXPECT_EQ(SetError(kUrl, text), 0u) << text;
        EXPECT_EQ(Stored(), stored) << text;
    }
    SetUp();
    for (const char* text : {"", " ; ", "a", "=1", "a=1; b", "a=1; secure;max-age=5", "a=1\tTRUE",
                             "a\n=1", "a=1;path=/\t", "a=1\x7F"}) {
        EXPECT_EQ(SetError(kUrl, text), ERROR_INVALID_PARAMETER) << text;
    }
    EXPECT_EQ(ReadCookieFile(), "");
}

TEST_F(CookieStore, ANameGivenApartHeadsTheText) {
    EXPECT_TRUE(InternetSetCookieA(kUrl, "n", "a=1; unknown=2; path=/p"));
    EXPECT_TRUE(InternetSetCookieA(kUrl, "empty", ""));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"n=a=1 /p", "empty="}));
    for (const char* name : {"", "a=b", "a;b", " ", "a\tb"}) {
        EXPECT_FALSE(InternetSetCookieA(kUrl, name, "1"));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(InternetSetCookieA(kUrl, "n", nullptr));
    EXPECT_FALSE(InternetSetCookieA(nullptr, "n", "1"));
    EXPECT_FALSE(InternetGetCookieA(kUrl, nullptr, nullptr, nullptr));
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(CookieStore, APairThatHasNotChangedKeepsItsNature) {
    const std::string soon = std::to_string(std::time(nullptr) + 1000);
    WriteCookieFile(
        ".example.test\tTRUE\t/shop\tFALSE\t0\tsession\t1\n"  //
        "www.example.test\tFALSE\t/\tTRUE\t" +
        soon +
        "\tlasting\t1\n"  //
        ".example.test\tTRUE\t/\tFALSE\t" +
        soon + "\tchanged\told\n");
    ASSERT_TRUE(Set("https://www.example.test/shop",
                    "session=1; lasting=1; changed=new;domain=www.example.test;"
                    "expires=Fri, 5-Mar-2032  9: 7: 5 GMT"));
    EXPECT_EQ(ReadCookieFile(),
              ".example.test\tTRUE\t/\tFALSE\t" + soon + "\tchanged\told\n" +
                  ".example.test\tTRUE\t/shop\tFALSE\t0\tsession\t1\n"
                  "www.example.test\tFALSE\t/\tTRUE\t1962090425\tlasting\t1\n"
                  ".www.example.test\tTRUE\t/\tFALSE\t1962090425\tchanged\tnew\n");
    ASSERT_TRUE(Set("https://www.example.test/shop", "session=1; lasting=1"));
    EXPECT_THAT(ReadCookieFile(),
                testing::EndsWith("\tsession\t1\n"
                                  "www.example.test\tFALSE\t/\tTRUE\t1962090425\tlasting\t1\n"));
}

constexpr const char* kLater = ";domain=www.example.test;expires=Fri, 5-Mar-2032  9: 7: 5 GMT";

std::string Row(const std::string& name, const std::string& value, const std::string& expires) {
    return "www.example.test\tFALSE\t/\tTRUE\t" + expires + "\t" + name + "\t" + value + "\r\n";
}

std::string NewRow(const std::string& name, const std::string& value) {
    return ".www.example.test\tTRUE\t/\tFALSE\t1962090425\t" + name + "\t" + value + "\n";
}

// What programs are told of cookies that lie there as Row.
constexpr const char* kSafeUrl = "https://www.example.test";

TEST_F(CookieStore, WhatOthersChangeBetweenReadAndWriteStands) {
    const std::string past = std::to_string(std::time(nullptr) - 1000);
    const std::string gone = Row("removed", "1", "0");
    WriteCookieFile(Row("changed", "old", "0") + gone + Row("moved", "1", "0") +
                    Row("expiring", "1", "4000000000"));
    ASSERT_EQ(VisibleCookies(kSafeUrl), "changed=old; removed=1; moved=1; expiring=1");
    const std::string after = Row("changed", "newer", "4000000000") +
                              ".example.test\tTRUE\t/\tFALSE\t0\tmoved\t1\n" +
                              Row("expiring", "1", past);
    WriteCookieFile(after);
    ASSERT_TRUE(
        Set(kSafeUrl, std::string("changed=old; expiring=1; mine=1; moved=1; removed=1") + kLater));
    EXPECT_EQ(ReadCookieFile(), after + NewRow("mine", "1"));

    // Nothing of what the thread was told is kept for a second write.
    ASSERT_TRUE(Set(kSafeUrl, std::string("removed=1") + kLater));
    EXPECT_EQ(ReadCookieFile(), after + NewRow("mine", "1") + NewRow("removed", "1"));
}

TEST_F(CookieStore, AWriteLeavesTheExpiryOfOtherCookies) {
    const std::string soon = std::to_string(std::time(nullptr) + 600);
    const std::string others = Row("far", "1", "4000000000") + Row("token", "1", soon);
    WriteCookieFile(others + Row("mine", "1", "0"));
    ASSERT_EQ(VisibleCookies(kSafeUrl), "far=1; token=1; mine=1");
    ASSERT_TRUE(Set(kSafeUrl, std::string("far=1; mine=2; token=1") + kLater));
    EXPECT_EQ(ReadCookieFile(), others + NewRow("mine", "2"));

    ASSERT_EQ(VisibleCookies(kSafeUrl), "far=1; token=1; mine=2");
    WriteCookieFile(Row("far", "2", "4000000000") + Row("token", "1", soon));
    ASSERT_TRUE(Set(kSafeUrl, "far=1; token=1; unknown=1;max-age=0"));
    EXPECT_EQ(ReadCookieFile(), Row("far", "2", "4000000000"));
}

TEST_F(CookieStore, ATextToldBackWholeProlongsWhatIsStillThere) {
    const std::string soon = std::to_string(std::time(nullptr) + 600);
    WriteCookieFile(Row("far", "1", "4000000000") + Row("gone", "1", soon) +
                    Row("token", "1", soon));
    ASSERT_EQ(VisibleCookies(kSafeUrl), "far=1; gone=1; token=1");
    WriteCookieFile(Row("far", "1", "4000000000") + Row("token", "1", soon));
    ASSERT_TRUE(Set(kSafeUrl, std::string("far=1; gone=1; token=1") + kLater));
    ASSERT_EQ(CookieRows().size(), 2u);
    EXPECT_EQ(CookieRows()[0].expires, 4000000000);
    EXPECT_EQ(CookieRows()[1].expires, 1962090425);
}

TEST_F(CookieStore, TheNamedCookieIsWrittenThoughItsBodyIsTheSame) {
    const std::string soon = std::to_string(std::time(nullptr) + 600);
    WriteCookieFile(Row("mine", "1", soon) + Row("token", "1", soon));
    ASSERT_EQ(VisibleCookies(kSafeUrl), "mine=1; token=1");
    NameWrittenCookie("mine");
    ASSERT_TRUE(Set(kSafeUrl, std::string("mine=1; token=1") + kLater));
    EXPECT_EQ(ReadCookieFile(),
              Row("token", "1", soon) + "www.example.test\tFALSE\t/\tTRUE\t1962090425\tmine\t1\n");

    ASSERT_EQ(VisibleCookies(kSafeUrl), "token=1; mine=1");
    WriteCookieFile(Row("token", "2", soon));
    NameWrittenCookie("mine");
    ASSERT_TRUE(Set(kSafeUrl, std::string("mine=1; token=1") + kLater));
    EXPECT_EQ(ReadCookieFile(), Row("token", "2", soon) + NewRow("mine", "1"));
}

TEST_F(CookieStore, OnlyAReadOfTheSameUrlTellsOfACookie) {
    WriteCookieFile(Row("a", "1", "0"));
    DWORD size = 0;
    ASSERT_TRUE(InternetGetCookieA(kSafeUrl, nullptr, nullptr, &size));
    WriteCookieFile("");
    ASSERT_TRUE(Set(kSafeUrl, std::string("a=1") + kLater)) << "the size tells of no cookie";
    EXPECT_THAT(ReadCookieFile(), testing::EndsWith(NewRow("a", "1")));

    ASSERT_EQ(VisibleCookies(kUrl), "a=1");
    WriteCookieFile("");
    ASSERT_TRUE(Set(kSafeUrl, std::string("a=1") + kLater));
    EXPECT_THAT(ReadCookieFile(), testing::EndsWith(NewRow("a", "1")));
}

TEST_F(CookieStore, AHostNameOf255BytesIsTheLongest) {
    std::string host;
    while (host.size() < 250) {
        host += "label.";
    }
    host += "tst";
    ASSERT_EQ(host.size(), 255u);
    EXPECT_EQ(SetError(("http://" + host).c_str(), "a=1;domain=" + host), 0u);
    EXPECT_EQ(SetError(("http://x" + host).c_str(), "a=1"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CookieRows().size(), 1u);
}

TEST_F(CookieStore, AHostOnlyCookieOfTheSameDomainIsReplaced) {
    WriteCookieFile("www.example.test\tFALSE\t/\tFALSE\t0\ta\told\n");
    ASSERT_TRUE(Set(kUrl, "a=new"));
    EXPECT_THAT(ReadCookieFile(),
                testing::EndsWith(".www.example.test\tTRUE\t/\tFALSE\t0\ta\tnew\n"));
    EXPECT_EQ(Stored(), std::vector<std::string>{"a=new"});
}

TEST_F(CookieStore, ProtectedCookiesKeepTheWholeTextOut) {
    const std::string past = std::to_string(std::time(nullptr) - 1000);
    const std::string file =
        "#HttpOnly_.example.test\tTRUE\t/\tFALSE\t0\tlogin\tx\n"
        ".example.test\tTRUE\t/\tTRUE\t0\tsafe\tx\n"
        "#HttpOnly_.example.test\tTRUE\t/\tFALSE\t" +
        past +
        "\tgone\tx\n"
        ".www.example.test\tTRUE\t/\tFALSE\t0\ta\t1\n";
    WriteCookieFile(file);
    for (const char* text :
         {"a=2; login=y;domain=example.test", "login=x;domain=example.test",
          "safe=y;domain=example.test", "safe=x;domain=example.test;max-age=0"}) {
        EXPECT_EQ(SetError(kUrl, text), ERROR_ACCESS_DENIED) << text;
        EXPECT_EQ(ReadCookieFile(), file) << text;
    }
    EXPECT_TRUE(Set("https://www.example.test", "safe=y;domain=example.test"));
    EXPECT_TRUE(Set(kUrl, "gone=y;domain=example.test"));
    EXPECT_TRUE(Set(kUrl, "login=y;path=/elsewhere;domain=example.test"));
    EXPECT_EQ(VisibleCookies(kUrl), "a=1; safe=y; gone=y");
}

}  // namespace
