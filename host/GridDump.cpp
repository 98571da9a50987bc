/*
 * Finds a grid in a component tree and turns it into lines of text. WalkGridDump builds each line
 * in one reused string and passes it to a callback; WriteGridDump and GridDumpLines both run on
 * that walk, so they give the same lines in the same order. The first encodes them into a buffer
 * for a stream, the second keeps a list.
 */
#include "GridDump.h"

#include <QByteArray>
#include <QStringEncoder>

#include "grid/DBGridEh.h"
#include "grid/DBGridEhShownTable.h"
#include "vcl/Component.h"

namespace {

// The buffer WriteGridDump fills before it writes.
constexpr qsizetype DumpBufferBytes = 64 * 1024;

void CollectGrids(TComponent* owner, QList<TDBGridEh*>& grids) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        if (auto* grid = dynamic_cast<TDBGridEh*>(component))
            grids << grid;
        CollectGrids(component, grids);
    }
}

} // namespace

TDBGridEh* FindFirstGrid(TComponent* root) {
    if (!root)
        return nullptr;
    QList<TDBGridEh*> grids;
    CollectGrids(root, grids);
    // isVisibleTo ignores whether the window itself is shown yet; isVisible, used when the root is
    // no widget, does not.
    QWidget* window = dynamic_cast<QWidget*>(root);
    for (TDBGridEh* grid : grids)
        if (window ? grid->isVisibleTo(window) : grid->isVisible())
            return grid;
    return grids.isEmpty() ? nullptr : grids.first();
}

void WalkGridDump(TDBGridEh* grid, const std::function<void(const QString& line)>& line) {
    const TDBGridEhShownTable table(*grid);
    QString text;
    table.AppendTitleLine(text);
    line(text);
    // Without a data set the walk ends after the titles, so footer rows are left out too.
    if (!table.DataSet())
        return;
    const int count = table.RowCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
        text.resize(0); // keeps the room
        table.AppendRowLine(text, recNo);
        line(text);
    }
    for (int r = 0; r < table.FooterRowCount(); ++r) {
        text.resize(0); // keeps the room
        table.AppendFooterLine(text, r);
        line(text);
    }
}

bool WriteGridDump(TDBGridEh* grid, std::FILE* out) {
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QByteArray buffer;
    buffer.reserve(DumpBufferBytes + 4096);
    bool ok = true;
    const auto flush = [&] {
        // After a failed write ok stays false: later chunks are dropped, but the buffer is still
        // emptied and cannot grow.
        if (ok && !buffer.isEmpty() &&
            std::fwrite(buffer.constData(), 1, static_cast<std::size_t>(buffer.size()), out) !=
                static_cast<std::size_t>(buffer.size()))
            ok = false;
        buffer.resize(0); // keeps the room
    };
    WalkGridDump(grid, [&](const QString& line) {
        const qsizetype at = buffer.size();
        // requiredSpace is an upper bound, plus one byte for the line end; the resize below cuts
        // the buffer to what was written.
        buffer.resize(at + encoder.requiredSpace(line.size()) + 1);
        char* end = encoder.appendToBuffer(buffer.data() + at, line);
        *end++ = '\n';
        buffer.resize(end - buffer.constData());
        if (buffer.size() >= DumpBufferBytes)
            flush();
    });
    flush();
    return std::fflush(out) == 0 && ok;
}

QStringList GridDumpLines(TDBGridEh* grid) {
    QStringList lines;
    WalkGridDump(grid, [&](const QString& line) { lines << line; });
    return lines;
}
