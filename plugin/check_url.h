// The origin check: may the page at pageUrl use the card?
#pragma once

// Passes when the page is https and its host is allowURL or a sub-domain of it
// (letter case and one trailing dot ignored). Plain http passes only when
// allowURL is a loopback host (localhost, 127.0.0.1, ::1), for local
// development. No URL, an empty allowURL or a URL without a host fail.
bool CheckURL(const char* pageUrl, const char* allowURL);

// CheckURL against the deployment setting allow_domain (unset fails).
bool CheckURL(const char* pageUrl);
