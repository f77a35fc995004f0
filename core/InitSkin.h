#pragma once

#include <QJsonObject>
#include <QString>

// The brand tables, loaded once by InitSkin() before any window exists and
// only read afterwards (the URL table may be replaced by AppUrl::parseConfig).
extern QJsonObject jsInfo;     // brand information, read by AppInfo
extern QJsonObject colorInfo;  // brand colours, read by AppColor
extern QJsonObject urlInfo;    // brand addresses, read by AppUrl

// The brand this build is made for; it selects the compiled-in resources
// "config/<kind>_<key>.json" and the style sheet.
QString brandKey();

// The folder of the compiled-in brand resources.
QString brandConfigFolder();

// Loads the brand's info, colour and URL tables and its search sources.
// False when the info, colour or URL resource does not open or is not a JSON
// object; the tables loaded before the failing one stay filled and the later
// ones are not read. A missing or bad source resource only leaves the search
// tabs empty.
bool InitSkin();

// The same from another folder (a test folder on disk or in a test resource
// collection) holding files named like the compiled-in ones.
bool InitSkin(const QString &configFolder);

// Resource text as the brand loaders read it: the file's bytes up to the
// first NUL byte, as UTF-8. False when the file does not open.
bool readBrandText(const QString &path, QString *text);
