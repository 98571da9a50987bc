// Typing into the account-set picker's filter at 2,000 account sets must
// cost at most 1.5 times the same filtering done by Qt alone: one typed
// character and its removal, each filtering the list and repainting it.
//
// The product: the picker's list open, a key event with the text "7" sent to
// its filter field, then Backspace, each followed by the repaint of the list
// (QWidget::repaint of the list's viewport). The limit: a QListView over a
// QSortFilterProxyModel over a QStandardItemModel of the same 2,000 checked
// items, its filter set to "7" and back to none with setFilterFixedString,
// each followed by the same repaint. Both are measured in the same run; the
// program prints the ratio and exits non-zero above the limit.

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <memory>

#include "BenchSupport.h"
#include "lwfalib/lwComboBook.h"
#include "lwfalib/lwHostServices.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 1.5;
constexpr int kBooks = 2000;

QString BookText(int i) {
    return QStringLiteral("%1_账套%1").arg(i);
}

TlwComboBook* gBox = nullptr;
QWidget* gWindow = nullptr;

TlwComboBook& Box() {
    if (!gBox) {
        TAccountBooks books;
        for (int i = 1; i <= kBooks; ++i)
            books.append({i, QStringLiteral("账套%1").arg(i), 3});
        RegisterAccountBooks(books);
        gWindow = new QWidget;
        gWindow->resize(400, 100);
        gBox = new TlwComboBook(nullptr);
        gBox->SetMultiSelect(true);
        gBox->SetParent(gWindow);
        gBox->SetBounds(10, 10, 201, 24);
        gWindow->show();
        gBox->SelectBooks(QStringLiteral("1,2,3"));
        gBox->showPopup();
    }
    return *gBox;
}

void Type(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void BM_PickerTypesAFilter(benchmark::State& state) {
    TlwComboBook& box = Box();
    QLineEdit* filter = box.FilterEdit();
    QWidget* viewport = box.BookList()->viewport();
    for (auto _ : state) {
        const auto start = Clock::now();
        Type(filter, Qt::Key_7, QStringLiteral("7"));
        viewport->repaint();
        Type(filter, Qt::Key_Backspace, QString());
        viewport->repaint();
        SetIterationTime(state, start);
    }
    if (box.BookList()->model()->rowCount() != kBooks)
        state.SkipWithError("the filter did not come back to every account set");
}

void BM_QtAloneFilters(benchmark::State& state) {
    QStandardItemModel items;
    for (int i = 1; i <= kBooks; ++i) {
        auto* item = new QStandardItem(BookText(i));
        item->setData(i <= 3 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        items.appendRow(item);
    }
    QSortFilterProxyModel proxy;
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(&items);
    QListView list;
    list.setUniformItemSizes(true);
    list.setModel(&proxy);
    list.resize(Box().BookList()->size());
    list.show();
    for (auto _ : state) {
        const auto start = Clock::now();
        proxy.setFilterFixedString(QStringLiteral("7"));
        list.viewport()->repaint();
        proxy.setFilterFixedString(QString());
        list.viewport()->repaint();
        SetIterationTime(state, start);
    }
}

BENCHMARK(BM_QtAloneFilters)->Apply(ManualFastest<5>);
BENCHMARK(BM_PickerTypesAFilter)->Apply(ManualFastest<5>);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv,
        [] {
            delete gWindow; // the picker with it
            gWindow = nullptr;
            gBox = nullptr;
            ClearHostServices();
        },
        {{"combobook", "picker: type and remove a filter / Qt alone, 2,000 account sets",
          "BM_PickerTypesAFilter", "BM_QtAloneFilters"}},
        kLimit);
}
