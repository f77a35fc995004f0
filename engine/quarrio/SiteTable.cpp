/*
 * Answers questions about a host from one constant table. Every lookup by host goes through
 * siteOf(), which finds the table entry for a host or its sub-domain; the public methods then read
 * a single field of that entry, and an unknown host gives false or an empty text. The log-in list
 * is the exception: it walks the whole table. Nothing is changed after start-up, so calls need no
 * order and no lock.
 */
#include "engine/quarrio/SiteTable.h"

#include "engine/quarrio/Files.h"
#include "engine/quarrio/JsonValue.h"

#include <cstring>

namespace quarrio {

namespace {

struct Site
{
    const char *domain;        // the site's registered domain
    const char *name;          // its name in the log-in table ("" : not listed)
    bool audioOnly;
    const char *loginPage;     // "" : none known
    const char *loginCookies;  // names separated by ","
};

// Domains must be in lower case, since only the host is lowered before comparing, and absent texts
// must be "" and not null, since they are read without a check.
const Site kSites[] = {
    {"youtube.com", "youtube", false,
     "https://accounts.google.com/ServiceLogin?service=youtube&continue=https%3A%2F%2Fwww.youtube.com%2F",
     "SID,__Secure-1PSID,__Secure-3PSID,LOGIN_INFO"},
    {"youtu.be", "", false, "", ""},
    {"youtube-nocookie.com", "", false, "", ""},
    {"tiktok.com", "tiktok", false, "https://www.tiktok.com/login", "sessionid,sessionid_ss,sid_tt"},
    {"instagram.com", "instagram", false, "https://www.instagram.com/accounts/login/", "sessionid,ds_user_id"},
    {"soundcloud.com", "soundcloud", true, "https://soundcloud.com/signin", "oauth_token"},
    {"facebook.com", "facebook", false, "https://www.facebook.com/login/", "c_user,xs"},
    {"fb.watch", "", false, "", ""},
    {"vimeo.com", "vimeo", false, "https://vimeo.com/log_in", "vimeo"},
    {"dailymotion.com", "", false, "", ""},
    {"twitter.com", "twitter", false, "https://twitter.com/i/flow/login", "auth_token"},
    {"x.com", "x", false, "https://x.com/i/flow/login", "auth_token"},
    {"twitch.tv", "twitch", false, "https://www.twitch.tv/login", "auth-token"},
    {"bilibili.com", "bilibili", false, "https://passport.bilibili.com/login", "SESSDATA"},
    {"reddit.com", "", false, "", ""},
    {"pinterest.com", "", false, "", ""},
    {"jamendo.com", "", true, "", ""},
    {"4shared.com", "", false, "", ""},
    {"archive.org", "", false, "", ""},
    {"pornhub.com", "", false, "", ""},
    {"xvideos.com", "", false, "", ""},
    {"xhamster.com", "", false, "", ""},
    {"xnxx.com", "", false, "", ""},
    {"youporn.com", "", false, "", ""},
    {"redtube.com", "", false, "", ""},
    {"chaturbate.com", "", false, "", ""},
};

// The entry whose domain is the host or a parent of it.
const Site *siteOf(std::string host)
{
    host = Files::toLower(host);
    // Cookie domains may begin with a dot, which would otherwise defeat the exact match.
    while (!host.empty() && host.front() == '.')
        host.erase(0, 1);
    for (const Site &site : kSites) {
        const size_t n = std::strlen(site.domain);
        if (host.size() == n && host == site.domain)
            return &site;
        if (host.size() > n && host[host.size() - n - 1] == '.' && host.compare(host.size() - n, n, site.domain) == 0)
            return &site;
    }
    return nullptr;
}

} // namespace

bool SiteTable::isKnownHost(const std::string &host)
{
    return siteOf(host) != nullptr;
}

bool SiteTable::isAudioOnlyHost(const std::string &host)
{
    const Site *site = siteOf(host);
    return site && site->audioOnly;
}

std::string SiteTable::loginPage(const std::string &host)
{
    const Site *site = siteOf(host);
    return site ? site->loginPage : "";
}

bool SiteTable::isLoginCookie(const std::string &domain, const std::string &cookieName)
{
    const Site *site = siteOf(domain);
    if (!site || cookieName.empty())
        return false;
    const char *names = site->loginCookies;
    while (*names) {
        const char *comma = std::strchr(names, ',');
        const size_t n = comma ? size_t(comma - names) : std::strlen(names);
        // Whole names are compared, case included, so "sessionid_s" matches neither "sessionid"
        // nor "sessionid_ss".
        if (cookieName.size() == n && cookieName.compare(0, n, names, n) == 0)
            return true;
        // Steps over the name and its comma; after the last name it lands on the terminating zero,
        // which ends the loop.
        names += n + (comma ? 1 : 0);
    }
    return false;
}

std::string SiteTable::loginTableJson()
{
    JsonValue table = JsonValue::array();
    for (const Site &site : kSites) {
        // Alias domains such as "youtu.be" have neither name nor page and stay out of the list.
        if (!*site.name || !*site.loginPage)
            continue;
        JsonValue pair = JsonValue::array();
        pair.append(site.name);
        pair.append(site.loginPage);
        table.append(pair);
    }
    return table.dump();
}

} // namespace quarrio
