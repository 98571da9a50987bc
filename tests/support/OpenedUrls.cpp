/*
 * Collects file URLs in Urls; the handler finds its slot by the name "Open".
 */
#include "OpenedUrls.h"

#include <QDesktopServices>

OpenedUrls::OpenedUrls() {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
}

OpenedUrls::~OpenedUrls() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void OpenedUrls::Open(const QUrl& url) {
    Urls.append(url);
}
