#pragma once

#include <QTextBrowser>

// The help browser's page view: back, forward and going to an address.
class CWebBrowserV2 : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;

    void GoBack() { backward(); }
    void GoForward() { forward(); }
    void Navigate(const QUrl& url) { setSource(url); }
};
