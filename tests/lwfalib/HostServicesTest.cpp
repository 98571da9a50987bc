// The host-service registry, BussinessMethod and GetFormModuleInfo.
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

#include "lwfalib/lwBusiness.h"
#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwModuleInfo.h"

#include "lwlib/lwIni.h"

namespace {

// Checks the registry that holds what a host program supplies (a business service, account books,
// a module lookup, a settings file and a library directory) and the calls that draw on it.
// Registration goes through free functions and the state is shared by the whole process, so the
// fixture empties it around each test. Values put in are read back through the Host... getters,
// while BussinessMethod and GetFormModuleInfo are run against small lambdas standing in for the
// host. Both calls must also give a defined answer when nothing is registered.
class HostServices : public ::testing::Test {
protected:
    void SetUp() override { ClearHostServices(); }
    // Some tests register lambdas that capture their locals by reference; clearing here keeps
    // those from staying registered after the locals are gone.
    void TearDown() override { ClearHostServices(); }
};

TEST_F(HostServices, RegistersEverythingAtOnceAndClears) {
    // Created after SetUp has cleared the registry, so it counts only the signals the test body
    // causes.
    QSignalSpy booksChanged(TlwHostServicesNotifier::Instance(),
                            &TlwHostServicesNotifier::AccountBooksChanged);
    THostServices services;
    services.BusinessService = [](const QString&, const QString&, QString&, QString&) {
        return 0;
    };
    services.AccountBooks = {{1, QStringLiteral("主账套"), 3}, {2, QStringLiteral("二号"), 1}};
    services.ModuleInfo = [](HWND, QString&, QString&) {
        return true;
    };
    services.SettingsFile = QStringLiteral("/tmp/lwhost-user.ini");
    services.LibraryDir = QStringLiteral("/opt/lwhost/lib/");
    RegisterHostServices(services);

    EXPECT_TRUE(HostBusinessService());
    EXPECT_EQ(HostAccountBooks(), services.AccountBooks);
    EXPECT_TRUE(HostModuleInfo());
    EXPECT_EQ(HostSettingsFile(), services.SettingsFile);
    // The trailing slash is dropped: "/opt/lwhost/lib/" went in.
    EXPECT_EQ(HostLibraryDir(), QStringLiteral("/opt/lwhost/lib"));
    EXPECT_EQ(IniFilename(), services.SettingsFile);
    EXPECT_EQ(booksChanged.count(), 1);

    ClearHostServices();
    EXPECT_FALSE(HostBusinessService());
    EXPECT_TRUE(HostAccountBooks().isEmpty());
    EXPECT_FALSE(HostModuleInfo());
    EXPECT_TRUE(HostSettingsFile().isEmpty());
    EXPECT_TRUE(HostLibraryDir().isEmpty());
    EXPECT_TRUE(IniFilename().isEmpty());
    // Clearing announces the books as well: one signal for the registration, one for going from
    // two books to none.
    EXPECT_EQ(booksChanged.count(), 2);
}

TEST_F(HostServices, RefusedRegistrationsKeepWhatWasThere) {
    const TAccountBooks books = {{1, QStringLiteral("主账套"), 3}};
    RegisterAccountBooks(books);
    RegisterLibraryDir(QStringLiteral("/opt/lwhost/lib"));

    // Both entries carry the number 4, and a duplicate number refuses the whole list.
    EXPECT_THROW(RegisterAccountBooks({{4, QStringLiteral("A"), 1}, {4, QStringLiteral("B"), 2}}),
                 EHostServiceError);
    // The books are left empty here on purpose: if the call stored anything before refusing "lib",
    // book 1 registered above would be lost and the check below would fail.
    THostServices relativeDir;
    relativeDir.LibraryDir = QStringLiteral("lib");
    EXPECT_THROW(RegisterHostServices(relativeDir), EHostServiceError);
    EXPECT_THROW(RegisterLibraryDir(QStringLiteral("../lib")), EHostServiceError);

    EXPECT_EQ(HostAccountBooks(), books);
    EXPECT_EQ(HostLibraryDir(), QStringLiteral("/opt/lwhost/lib"));
}

TEST_F(HostServices, BusinessMethodPassesTheCallToTheService) {
    QString seenMethod, seenParam;
    RegisterBusinessService(
        [&](const QString& method, const QString& param, QString& result, QString& error) {
            seenMethod = method;
            seenParam = param;
            result = QStringLiteral("<xml><rs:data><z:row l_ztbh=\"1\"/></rs:data></xml>");
            error.clear();
            return 0;
        });
    const QString param = QStringLiteral("<param><ztbh>1</ztbh><note>账套</note></param>");
    Variant result;
    // Starts non-empty so the last check shows that no old text survives a successful call.
    QString error = QStringLiteral("left over");
    EXPECT_EQ(BussinessMethod(QStringLiteral("lwFxjjthbtz_query"), param, result, error), 0);
    EXPECT_EQ(seenMethod, QStringLiteral("lwFxjjthbtz_query"));
    EXPECT_EQ(seenParam, param);
    // The service filled a QString, which reaches the caller as a string Variant.
    EXPECT_TRUE(result.IsString());
    EXPECT_EQ(result.AsString(),
              QStringLiteral("<xml><rs:data><z:row l_ztbh=\"1\"/></rs:data></xml>"));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(HostServices, AVariantServiceHandsItsResultOnAsItIs) {
    const QByteArray answer = QStringLiteral("<xml>账套</xml>").toUtf8();
    RegisterBusinessService([&](const QString&, const QString&, Variant& result, QString&) {
        result = Variant::FromUtf8(answer);
        return 0;
    });
    // The text and Variant forms exclude each other: registering one leaves the other getter
    // empty.
    EXPECT_FALSE(HostBusinessService());
    EXPECT_TRUE(HostBusinessVariantService());
    Variant result;
    QString error;
    EXPECT_EQ(BussinessMethod(QStringLiteral("m"), QString(), result, error), 0);
    EXPECT_EQ(VarType(result), varUTF8String);
    // Two const char pointers are compared by address, not content, so a deep copy with equal
    // bytes would fail here.
    EXPECT_EQ(result.AsUtf8().constData(), answer.constData()); // no copy on the way
    // A text service registered after it replaces it.
    RegisterBusinessService([](const QString&, const QString&, QString& text, QString&) {
        text = QStringLiteral("<xml/>");
        return 0;
    });
    EXPECT_FALSE(HostBusinessVariantService());
    EXPECT_EQ(BussinessMethod(QStringLiteral("m"), QString(), result, error), 0);
    EXPECT_EQ(VarType(result), varString);
    EXPECT_EQ(result.AsString(), QStringLiteral("<xml/>"));
}

TEST_F(HostServices, BusinessMethodFailuresAnswerNegativeWithAText) {
    // Codes returned by the service come through unchanged (-3, -2), while a missing service and
    // an exception of any type give -1. A service that fails without a text gets one built from
    // the method name and its code.
    const struct {
        const char* what;
        TBusinessService service; // none registered when empty
        int code;
        const char* errorContains;
    } cases[] = {
        {"no service", {}, -1, "无法调用业务方法“lwFxjjthbtz_query”：宿主程序没有登记业务服务"},
        {"failure with a text",
         [](const QString&, const QString&, QString&, QString& e) {
             e = QStringLiteral("账套 9 不存在");
             return -3;
         },
         -3, "账套 9 不存在"},
        {"failure without a text",
         [](const QString&, const QString&, QString&, QString&) { return -2; }, -2,
         "业务方法“lwFxjjthbtz_query”执行失败（返回码 -2）"},
        {"class library exception",
         [](const QString&, const QString&, QString& r, QString&) -> int {
             // Written before the throw, to show that a half-finished result does not reach the
             // caller.
             r = QStringLiteral("<partial");
             throw EDatabaseError(QStringLiteral("连接已断开"));
         },
         -1, "连接已断开"},
        {"standard exception",
         [](const QString&, const QString&, QString&, QString&) -> int {
             throw std::runtime_error("socket closed");
         },
         -1, "socket closed"},
        {"other exception",
         [](const QString&, const QString&, QString&, QString&) -> int { throw 42; }, -1,
         "业务方法“lwFxjjthbtz_query”执行失败，原因不明"},
    };
    for (const auto& c : cases) {
        // Replaces the service of the previous row; nothing is cleared between rows.
        RegisterBusinessService(c.service);
        Variant result = Variant(QStringLiteral("before"));
        QString error;
        EXPECT_EQ(BussinessMethod(QStringLiteral("lwFxjjthbtz_query"), QStringLiteral("<param/>"),
                                  result, error),
                  c.code)
            << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorContains)))
            << c.what << ": " << error.toStdString();
        // On failure the caller's result keeps the value it had before the call.
        EXPECT_EQ(result.AsString(), QStringLiteral("before")) << c.what;
    }
}

TEST_F(HostServices, ModuleInfoAsksTheRegisteredAnswer) {
    QString first = QStringLiteral("a"), second = QStringLiteral("b");
    // With no lookup registered the answer is false and both strings stay as they were.
    EXPECT_FALSE(GetFormModuleInfo(7, first, second));
    EXPECT_EQ(first, QStringLiteral("a"));
    EXPECT_EQ(second, QStringLiteral("b"));

    RegisterModuleInfo([](HWND handle, QString& f, QString& s) {
        if (handle != 7)
            return false;
        f = QStringLiteral("lwFxjjthbtz");
        s = QStringLiteral("风险金台账");
        return true;
    });
    EXPECT_TRUE(GetFormModuleInfo(7, first, second));
    EXPECT_EQ(first, QStringLiteral("lwFxjjthbtz"));
    EXPECT_EQ(second, QStringLiteral("风险金台账"));
    // The lookup is registered but declines handle 8, and its false is passed on.
    EXPECT_FALSE(GetFormModuleInfo(8, first, second));
}

} // namespace
