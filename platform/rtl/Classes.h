#pragma once
// TStrings and TStringList: the class library's list of texts, each with an
// optional object pointer, kept in a QList.
//
// TStrings is the abstract list (a control's items can derive from it);
// TStringList is the plain list. What they reproduce:
// - IndexOf, IndexOfName and Values compare without regard to case, as the
//   class library's default (TStringList::SetCaseSensitive changes it).
// - Text joins the items, each followed by a line break, and reads lines ended
//   by CR, LF or CR LF (a final line break adds no empty item).
// - DelimitedText is read by the delimited-text rule (SetDelimitedText below)
//   with Delimiter (default ",") and QuoteChar (default '"'); CommaText is the
//   same with "," and '"'.
// - BeginUpdate/EndUpdate nest; TStringList tells OnChanging before the first
//   change and OnChange once, at the outermost EndUpdate, when anything
//   changed inside. Outside an update every change is told by itself.
// - Objects are not owned; the list only keeps the pointers.
// - A bad index raises EListError ("List index out of bounds (5)").

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "Method.h"
#include "System.h"

class TStrings : public TObject {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;
    ~TStrings() override;

    virtual int Count() const = 0;
    virtual QString Get(int Index) const = 0;
    // Replaces a text, keeping its object.
    virtual void Put(int Index, const QString& S);
    virtual TObject* GetObject(int Index) const;
    virtual void PutObject(int Index, TObject* AObject);
    virtual void Insert(int Index, const QString& S) = 0;
    virtual void InsertObject(int Index, const QString& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    // Answers the index of the new item.
    virtual int Add(const QString& S);
    int AddObject(const QString& S, TObject* AObject);
    void AddStrings(const TStrings& Strings);
    // Makes this list a copy of Source (texts and objects).
    void Assign(const TStrings& Source);
    void Assign(const QStringList& Source);
    QStringList ToStringList() const;

    // -1 when absent.
    virtual int IndexOf(const QString& S) const;
    int IndexOfObject(const TObject* AObject) const;

    QString Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const QString& S) { Put(Index, S); }
    QString operator[](int Index) const { return Get(Index); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

    // "name=value" items: Names(i) is the text before the first "=" ("" when
    // there is none), ValueFromIndex(i) the text after it. Values(Name) is the
    // value of the first item with that name ("" when absent); SetValues adds
    // or replaces the item, and deletes it when Value is empty.
    QString Names(int Index) const;
    QString ValueFromIndex(int Index) const;
    int IndexOfName(const QString& Name) const;
    QString Values(const QString& Name) const;
    void SetValues(const QString& Name, const QString& Value);

    QString Text() const;
    void SetText(const QString& Value);
    QString LineBreak() const { return FLineBreak; }
    void SetLineBreak(const QString& Value) { FLineBreak = Value; }

    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar Value) { FDelimiter = Value; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar Value) { FQuoteChar = Value; }

    // The items joined by Delimiter. An item that is empty-alone, or holds a
    // character up to the space, the Delimiter or the QuoteChar, is written
    // in QuoteChar with the QuoteChar doubled inside.
    QString DelimitedText() const;
    // Replaces the items by those cut from Value:
    // 1. Blanks (every character up to and including the space) at the start
    //    are skipped.
    // 2. An item that begins with QuoteChar runs to the matching closing
    //    QuoteChar; a doubled QuoteChar inside stands for one; the enclosing
    //    ones are dropped. Without a closing one it runs to the end.
    // 3. Any other item runs up to the next Delimiter or the next blank.
    // 4. After an item blanks are skipped; a Delimiter then is skipped with
    //    the blanks after it, and if that Delimiter was the last character of
    //    the text, one final empty item is added.
    // 5. So two Delimiters in a row give an empty item between them and a
    //    Delimiter at the very start gives an empty first item.
    void SetDelimitedText(const QString& Value);
    QString CommaText() const;
    void SetCommaText(const QString& Value);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    // Called when the outermost update starts (true) and ends (false).
    virtual void SetUpdateState(bool Updating);
    // Raises EListError for an index outside 0..Count-1 (or 0..Count when
    // AllowEnd, for inserting).
    void CheckIndex(int Index, bool AllowEnd = false) const;
    virtual int CompareStrings(const QString& S1, const QString& S2) const;

private:
    int FUpdateCount = 0;
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
#ifdef Q_OS_WIN
    QString FLineBreak = QStringLiteral("\r\n");
#else
    QString FLineBreak = QStringLiteral("\n");
#endif
};

class TStringList : public TStrings {
public:
    TStringList();
    ~TStringList() override;

    int Count() const override { return static_cast<int>(FItems.size()); }
    QString Get(int Index) const override;
    void Put(int Index, const QString& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const QString& S) override;
    void InsertObject(int Index, const QString& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);

    // The position of the first item equal to S under CompareStrings, -1
    // when absent. A longer list answers from an index of its texts (case
    // folded unless CaseSensitive), built on the first search after a change
    // and dropped by every change, so that searching every row of a table in
    // the list costs one pass over it per change, not one per search. The
    // index follows this class's CompareStrings; the search is not thread
    // safe (a const search may build the index).
    int IndexOf(const QString& S) const override;
    // IndexOf(QString::number(Value)) without writing the text: the items
    // that are the decimal text of an integer are indexed by their value,
    // once per change, as IndexOf's index is.
    int IndexOfInteger(qint64 Value) const;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const QString& S1, const QString& S2) const override;
    // Before and after every change.
    virtual void Changing();
    virtual void Changed();

private:
    struct Item {
        QString Text;
        TObject* Object = nullptr;
    };
    // The index of IndexOf: its key of each text, first position of each key.
    QString IndexKey(const QString& S) const;
    void BuildIndex() const;
    struct IntegerIndex;
    void BuildIntegerIndex() const;
    void DropIndexes();

    QList<Item> FItems;
    mutable std::unique_ptr<QHash<QString, int>> FIndex; // none until searched, none after a change
    mutable std::unique_ptr<IntegerIndex> FIntegerIndex; // the same for IndexOfInteger
    bool FCaseSensitive = false;
    bool FChangingSent = false; // OnChanging told in the current update
    bool FChangedPending = false;
};
