#include "Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

struct FilterPair {
    QString description;
    QStringList masks;
};

// Parts are read two at a time, so "A|*.a|B" gives one pair and the lone "B" is dropped. An empty
// filter splits into a single part and gives no pairs.
std::vector<FilterPair> ParseFilter(const QString& filter) {
    std::vector<FilterPair> pairs;
    const QStringList parts = filter.split(u'|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        FilterPair pair;
        pair.description = parts[i];
        for (const QString& mask : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            if (!mask.trimmed().isEmpty())
                pair.masks << mask.trimmed();
        // Keeps the mask list non-empty, which Execute relies on when it takes masks.first().
        if (pair.masks.isEmpty())
            pair.masks << QStringLiteral("*");
        pairs.push_back(pair);
    }
    return pairs;
}

// QFileDialog reads the masks from the last parentheses of a name filter.
QString NameFilter(const FilterPair& pair) {
    return pair.description + QStringLiteral(" (") + pair.masks.join(u' ') + u')';
}

// The extension a mask such as "*.xls" names; empty for "*", "*.*" or "*.x?s".
QString MaskExtension(const QString& mask) {
    if (!mask.startsWith(QStringLiteral("*.")))
        return {};
    const QString ext = mask.mid(2);
    // A further dot also disqualifies the mask: "*.tar.gz" leaves "tar.gz" and yields no
    // extension.
    if (ext.isEmpty() || ext.contains(u'*') || ext.contains(u'?') || ext.contains(u'.'))
        return {};
    return ext;
}

// Climbs the owner chain to the first component that is a widget and takes its top-level window,
// so the dialog is modal over the form that owns it. Without such an owner the active window
// serves, which may be null.
QWidget* DialogParent(TComponent* owner) {
    for (TComponent* c = owner; c; c = c->Owner())
        if (auto* widget = qobject_cast<QWidget*>(c->AsQObject()))
            return widget->window();
    return QApplication::activeWindow();
}

// Keeps the columns of the dialog's detail view (name, size, type, date)
// as wide as their texts, and the dialog wide enough to show them (within
// the screen): when it is shown, and whenever the file model has read a
// folder.
void FitColumnsToTexts(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model)
        return;
    auto fit = [view, &dialog] {
        if (!view->model())
            return;
        int needed = 0;
        for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column) {
            view->resizeColumnToContents(column);
            needed += view->columnWidth(column);
        }
        // Wider, within the screen's free area, until every column shows.
        const int missing = needed - view->viewport()->width();
        if (missing > 0 && dialog.isVisible())
            if (const QScreen* screen = dialog.screen())
                dialog.resize(
                    std::min(dialog.width() + missing, screen->availableGeometry().width()),
                    dialog.height());
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, fit, Qt::QueuedConnection);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, view, fit, Qt::QueuedConnection);
    QTimer::singleShot(0, view, fit);
}

} // namespace

TSaveDialog::TSaveDialog(TComponent* AOwner) : QObject(nullptr), TComponent(AOwner) {}

TSaveDialog::~TSaveDialog() = default;

void TSaveDialog::SetDefaultExt(const QString& ext) {
    FDefaultExt = ext.startsWith(u'.') ? ext.mid(1) : ext;
}

bool TSaveDialog::Execute() {
    const std::vector<FilterPair> pairs = ParseFilter(FFilter);
    QStringList nameFilters;
    for (const FilterPair& pair : pairs)
        nameFilters << NameFilter(pair);

    QFileDialog dialog(DialogParent(this));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(FOptions & ofOverwritePrompt));
    if (!FTitle.isEmpty())
        dialog.setWindowTitle(FTitle);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);
    // Descriptions that show their masks already ("Excel 工作簿（*.xlsx）")
    // are shown as they are, not followed by the masks a second time.
    const bool masksShown =
        !pairs.empty() && std::all_of(pairs.begin(), pairs.end(), [](const FilterPair& pair) {
            return std::all_of(pair.masks.begin(), pair.masks.end(), [&](const QString& mask) {
                return pair.description.contains(mask, Qt::CaseInsensitive);
            });
        });
    dialog.setOption(QFileDialog::HideNameFilterDetails, masksShown);
    // The pair a filter text of the dialog names: Qt gives the shown text
    // (the description alone when the masks are hidden).
    auto pairIndex = [&](const QString& name) {
        qsizetype at = nameFilters.indexOf(name);
        for (std::size_t i = 0; at < 0 && masksShown && i < pairs.size(); ++i)
            if (pairs[i].description.simplified() == name)
                at = static_cast<qsizetype>(i);
        return at;
    };

    // The suffix Qt adds to a name typed without one: the chosen pair's
    // extension, else DefaultExt.
    auto suffixFor = [&](const QString& nameFilter) {
        const auto at = pairIndex(nameFilter);
        if (at >= 0) {
            const QString ext = MaskExtension(pairs[static_cast<std::size_t>(at)].masks.first());
            if (!ext.isEmpty())
                return ext;
        }
        return FDefaultExt;
    };
    QString chosen;
    if (!nameFilters.isEmpty()) {
        const qsizetype index =
            qBound<qsizetype>(0, qsizetype(FFilterIndex) - 1, nameFilters.size() - 1);
        chosen = nameFilters[index];
        dialog.selectNameFilter(chosen);
    }
    dialog.setDefaultSuffix(suffixFor(chosen));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& filter) { dialog.setDefaultSuffix(suffixFor(filter)); });

    QString directory = FInitialDir;
    const QFileInfo proposed(FFileName);
    if (!FFileName.isEmpty() && proposed.isAbsolute())
        directory = proposed.absolutePath();
    if (!directory.isEmpty())
        dialog.setDirectory(directory);
    if (!FFileName.isEmpty())
        dialog.selectFile(proposed.fileName());

    FitColumnsToTexts(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    FFileName = QDir::toNativeSeparators(files.first());
    if (!nameFilters.isEmpty()) {
        const auto at = pairIndex(dialog.selectedNameFilter());
        if (at >= 0)
            FFilterIndex = static_cast<int>(at) + 1;
    }
    return true;
}
