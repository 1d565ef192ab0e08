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

// "name=value" of each cookie, and whether it outlives the session.
std::vector<std::string> Stored() {
    std::vector<std::string> stored;
    for (const CookieRow& row : CookieRows()) {
        stored.push_back(row.name + "=" + row.value + (row.expires == 0 ? "" : " lasting"));
    }
    return stored;
}

TEST_F(CookieStore, AReadTellsItsSize) {
    DWORD size = 7;
    EXPECT_FALSE(InternetGetCookieA(kUrl, nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_FALSE(std::filesystem::exists(CookieFilePath()));
    ASSERT_TRUE(Set(kUrl, "a=1"));
    ASSERT_TRUE(InternetGetCookieA(kUrl, nullptr, nullptr, &size));
    EXPECT_EQ(size, sizeof "a=1");
    char buffer[sizeof "a=1"] = {};
    DWORD smallSize = size - 1;
    EXPECT_FALSE(InternetGetCookieA(kUrl, nullptr, buffer, &smallSize));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(smallSize, size);
    ASSERT_TRUE(InternetGetCookieA(kUrl, nullptr, buffer, &size));
    EXPECT_STREQ(buffer, "a=1");

    // What was read makes no difference to what is stored.
    WriteCookieFile("");
    ASSERT_TRUE(Set(kUrl, "a=1"));
    EXPECT_EQ(VisibleCookies(kUrl), "a=1");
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
    EXPECT_TRUE(Set(kUrl, "a=other;expires=Thu, 01-Jan-1970 00:00:00 GMT"));
    EXPECT_TRUE(Set(kUrl, "unknown=1;expires=Thu, 01-Jan-1970 00:00:00 GMT"));
    EXPECT_EQ(VisibleCookies(kUrl), "c=\xC3\xA4\xFF");
}

TEST_F(CookieStore, UrlsAndWhatTheyReach) {
    ASSERT_TRUE(Set("http://example.test", "a=1"));
    const struct {
        const char* url;
        DWORD error;
    } cases[] = {
        {"http://example.test", 0},
        {"http://www.EXAMPLE.test/deep/path?q#f", 0},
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

TEST_F(CookieStore, TheCookieAndTheAttributesOfAText) {
    const struct {
        const char* text;
        std::vector<std::string> stored;
    } cases[] = {
        {"a=1; b=2;domain=example.test; EXPIRES = fri, 5-MAR-9999 00:00:00 gmt", {"a=1 lasting"}},
        {"a=1; SECURE; HttpOnly; SameSite=Lax;;version", {"a=1"}},
        {" domain=x;version", {"domain=x"}},
        {"a= b=c ;version", {"a= b=c "}},
        {"a=;expires=Tue, 29-Feb-2028 23:59:59 GMT", {"a= lasting"}},
        {"a=1; expires=gibberish", {"a=1"}},
        {"a=1; expires=Sun, 29-Feb-2026 12:00:00 GMT", {"a=1"}},
        {"a=1; expires=Sun, 1-Feb-2099 24:00:00 GMT", {"a=1"}},
        {"a=1; expires=Sun, 257-Feb-2099 12:00:00 GMT", {"a=1"}},
        {"a=1; expires=Sun, 1-Fob-2099 12:00:00 GMT", {"a=1"}},
        {"a=1; expires=Sun, 1-Feb--999 12:00:00 GMT", {"a=1"}},
    };
    for (const auto& [text, stored] : cases) {
        SetUp();
        EXPECT_EQ(SetError(kUrl, text), 0u) << text;
        EXPECT_EQ(Stored(), stored) << text;
    }
    SetUp();
    for (const char* text :
         {"", " ; ", "a", "=1", "b; a=1", "a=1\tTRUE", "a\n=1", "a=1;x=/\t", "a=1\x7F"}) {
        EXPECT_EQ(SetError(kUrl, text), ERROR_INVALID_PARAMETER) << text;
    }
    EXPECT_EQ(ReadCookieFile(), "");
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

TEST_F(CookieStore, ProtectedCookiesStay) {
    const std::string past = std::to_string(std::time(nullptr) - 1000);
    const std::string file =
        "#HttpOnly_.example.test\tTRUE\t/\tFALSE\t0\tlogin\tx\n"
        ".example.test\tTRUE\t/\tTRUE\t0\tsafe\tx\n"
        "#HttpOnly_.example.test\tTRUE\t/\tFALSE\t" +
        past +
        "\tgone\tx\n"
        ".www.example.test\tTRUE\t/\tFALSE\t0\ta\t1\n";
    WriteCookieFile(file);
    for (const char* text : {"login=x;domain=example.test", "safe=y;domain=example.test",
                             "safe=x;domain=example.test;expires=Sun, 1-Jan-2012 12:00:00 GMT"}) {
        EXPECT_EQ(SetError(kUrl, text), ERROR_ACCESS_DENIED) << text;
        EXPECT_EQ(ReadCookieFile(), file) << text;
    }
    EXPECT_TRUE(Set(kUrl, "gone=y;domain=example.test"));
    EXPECT_EQ(VisibleCookies(kUrl), "a=1; gone=y");
}

}  // namespace
