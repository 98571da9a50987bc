#pragma once
// TObject: the common root of the class library's non-Qt objects (components,
// string lists, exceptions' senders). Event handlers receive their sender as a
// TObject* and find its class with dynamic_cast, as the class library's
// handlers do with "Sender as T".

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject();
};
