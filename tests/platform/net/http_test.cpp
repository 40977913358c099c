#include "platform/net/http.h"

#include <gtest/gtest.h>

#include "tests/support/https_server.h"

namespace rv::net {
namespace {

using test::LoopbackHttps;

HttpRequest to(const LoopbackHttps& web, const std::string& path, long timeout = 20) {
    HttpRequest r;
    r.url = "https://" + web.host() + path;
    r.caFile = web.caFile();
    r.timeoutSeconds = timeout;
    return r;
}

TEST(Http, PostsBodyAndHeadersAndReadsTheReply) {
    LoopbackHttps web;
    ASSERT_TRUE(web.running());
    web.reply(200, "<ok>sim</ok>");
    HttpRequest req = to(web, "/servico/x");
    req.method = "POST";
    req.body = "<pedido>1</pedido>";
    req.headers = {"SOAPAction: \"\"", "Content-Type: text/xml"};
    int ticks = 0;
    HttpReply r = httpRequest(req, [&] { return ++ticks, true; });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<ok>sim</ok>");
    auto seen = web.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/servico/x");
    EXPECT_EQ(seen[0].body, "<pedido>1</pedido>");
    EXPECT_EQ(seen[0].headers["soapaction"], "\"\"");
    EXPECT_EQ(seen[0].headers["content-type"], "text/xml");
    EXPECT_EQ(seen[0].headers.count("expect"), 0u);
}

TEST(Http, ErrorStatusIsAReplyNotAFailure) {
    LoopbackHttps web;
    web.reply(500, "<falha/>");
    HttpReply r = httpRequest(to(web, "/"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "<falha/>");
}

TEST(Http, CertificateOfAnUnknownAuthorityIsRefused) {
    LoopbackHttps web;
    web.reply(200, "segredo");
    HttpRequest req = to(web, "/");
    req.caFile = web.otherCaFile();
    HttpReply r = httpRequest(req);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.answered);
    EXPECT_TRUE(r.body.empty());
    EXPECT_TRUE(web.requests().empty()) << "nothing may be sent to a server that was not verified";
}

TEST(Http, SlowReplyTimesOut) {
    LoopbackHttps web;
    web.reply(200, "tarde", 60);
    HttpReply r = httpRequest(to(web, "/", 1));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.answered);
}

TEST(Http, RefusedConnection) {
    HttpRequest req;
    req.url = "https://127.0.0.1:" + std::to_string(test::closedPort()) + "/";
    HttpReply r = httpRequest(req);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.answered);
    EXPECT_FALSE(r.error.empty());
}

TEST(Http, TruncatedReplyIsAnsweredButNotOk) {
    LoopbackHttps web;
    web.reply(200, "<a><b>meio", 0, true);
    HttpReply r = httpRequest(to(web, "/"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.answered);
}

TEST(Http, TickCancels) {
    LoopbackHttps web;
    web.reply(200, "tarde", 60);
    int ticks = 0;
    HttpReply r = httpRequest(to(web, "/", 60), [&] { return ++ticks < 3; });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(ticks, 3);
}

TEST(Http, ReplyLargerThanTheCapIsRefused) {
    LoopbackHttps web;
    web.reply(200, std::string(5000, 'x'));
    HttpRequest req = to(web, "/");
    req.maxReplyBytes = 1000;
    HttpReply r = httpRequest(req);
    EXPECT_FALSE(r.ok);
    EXPECT_LE(r.body.size(), 1000u);
}

TEST(Http, OnlyHttpSchemes) {
    HttpRequest req;
    req.url = "file:///etc/passwd";
    HttpReply r = httpRequest(req);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.empty());
}

TEST(Url, PercentEncoding) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{{"abcXYZ019-._~", "abcXYZ019-._~"},
                                           {"a b", "a%20b"},
                                           {"x&y=z", "x%26y%3Dz"},
                                           {"\xc3\xa7", "%C3%A7"},
                                           {"/?#%+", "%2F%3F%23%25%2B"}})
        EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
}

TEST(Url, MakeUrlEncodesEveryValue) {
    EXPECT_EQ(makeUrl("https", "maps.example.com", "/maps", {{"saddr", "01310-100"}, {"daddr", "Rua A & B, 1"}}),
              "https://maps.example.com/maps?saddr=01310-100&daddr=Rua%20A%20%26%20B%2C%201");
    EXPECT_EQ(makeUrl("https", "localhost:8443", "/x"), "https://localhost:8443/x");
    EXPECT_THROW(makeUrl("https", "evil.com/x?", "/x"), std::invalid_argument);
    EXPECT_THROW(makeUrl("https", "a.com", "x"), std::invalid_argument);
    EXPECT_THROW(makeUrl("https", "a.com", "/x?y=1"), std::invalid_argument);
    EXPECT_THROW(makeUrl("file", "a.com", "/x"), std::invalid_argument);
}

TEST(Url, ValidHosts) {
    struct Case {
        std::string host;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"apps.correios.com.br", true},
                                           {"localhost:8443", true},
                                           {"127.0.0.1", true},
                                           {"[::1]:443", true},
                                           {"[::1]", true},
                                           {"", false},
                                           {"a b.com", false},
                                           {"user@host", false},
                                           {"host:", false},
                                           {"host:0", false},
                                           {"host:70000", false},
                                           {"host:80x", false},
                                           {".host", false},
                                           {"a..b", false},
                                           {"host/path", false},
                                           {"[::1", false}})
        EXPECT_EQ(isValidHost(c.host), c.ok) << c.host;
}

TEST(Resolve, LocalhostResolvesAndNonsenseDoesNot) {
    EXPECT_TRUE(hostResolves("localhost"));
    EXPECT_FALSE(hostResolves(""));
    EXPECT_FALSE(hostResolves("bad host"));
    EXPECT_FALSE(hostResolves("nao-existe.invalid", 3000));
}

}  // namespace
}  // namespace rv::net
