#pragma once
// OpenedUrls: while it lives, QDesktopServices::openUrl hands every "file"
// URL to it instead of the desktop, so a test sees what would be opened and
// nothing is launched.

#include <QList>
#include <QObject>
#include <QUrl>

class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;

    QList<QUrl> Urls;

public slots:
    void Open(const QUrl& url);
};
