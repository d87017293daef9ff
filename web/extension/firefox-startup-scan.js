// kel-webatm: Firefox looks for new add-ons in the system's add-on folder
// (/usr/share/mozilla/extensions) each time it starts, so that a profile
// made before the package was installed starts the card extension at the
// browser's next start, as a new profile does (with Firefox's own default,
// 0, such a profile would start it only at the start after that).
pref("extensions.startupScanScopes", 8);
