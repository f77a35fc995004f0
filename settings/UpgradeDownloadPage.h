#pragma once

// The product's download page, where a user can fetch the new version by
// hand, as the update windows' "Click here to download" opens it: a
// partner's page (in the system browser or the built-in site browser, as the
// brand table says) or the client configuration's download page in the
// system browser. GUI thread.
void openUpgradeDownloadPage();
