#pragma once
// The application's own pictures (assets/assets.qrc) live in the client library; a static library's
// resources only register when asked, so every reader of ":/assets/..." calls this first.
void ensureAssets();
