/*
 * Loads libPortelle.so from the build's binary directory with QLibrary and binds each exported
 * entry to a function pointer of its declared type, plus the exported _Comm variable as a pointer
 * to the engine widget pointer. load() must return true before any member is called, since every
 * pointer stays null until it is bound. Dereferencing comm reads whatever engine the library holds
 * at that moment.
 */
#pragma once

#include "portelle_api.h"

#include <QLibrary>
#include <QString>
#include <QWidget>
#include <type_traits>

namespace commtest {

// libPortelle.so as a host program loads it: by path, each entry bound by its exported name.
struct Portelle {
    // KVT_BIN_DIR is joined to the file name by string-literal concatenation, so it has to expand
    // to a string literal.
    QLibrary library{QStringLiteral(KVT_BIN_DIR "/libPortelle.so")};
    PortelleInitializeFn initialize = nullptr;
    PortelleCleanupFn cleanup = nullptr;
    PortelleShowCommSetupFn showCommSetup = nullptr;
    PortelleSendReceiveFn sendReceive = nullptr;
    PortelleGetCommErrTextFn getCommErrText = nullptr;
    PortelleSetUserCancelFn setUserCancel = nullptr;
    PortelleIsOnlineFn isOnline = nullptr;
    PortelleCommConnectFn commConnect = nullptr;
    PortelleCommDisconnectFn commDisconnect = nullptr;
    PortelleWriteToCommLogFn writeToCommLog = nullptr;
    PortelleSetGUILogonStateFn setGUILogonState = nullptr;
    PortelleIsUpdateModeFn isUpdateMode = nullptr;
    PortelleIsFactoryModeFn isFactoryMode = nullptr;
    PortelleIsValidFltFn isValidFlt = nullptr;
    PortelleFormatFltFn formatFlt = nullptr;
    QWidget** comm = nullptr;

    bool load()
    {
        if (!library.load())
            return false;
        // bind casts resolve's result to the exact type of the field it is given and reports
        // whether the name was found.
        auto bind = [this](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(library.resolve(name));
            return fn != nullptr;
        };
        // The && chain stops at the first missing name, which leaves every later field null.
        bool ok =
            bind(initialize, "_Initialize") && bind(cleanup, "_Cleanup") && bind(showCommSetup, "ShowCommSetup") &&
            bind(sendReceive, "SendReceive") && bind(getCommErrText, "GetCommErrText") &&
            bind(setUserCancel, "SetUserCancel") && bind(isOnline, "IsOnline") && bind(commConnect, "CommConnect") &&
            bind(commDisconnect, "CommDisconnect") && bind(writeToCommLog, "WriteToCommLog") &&
            bind(setGUILogonState, "SetGUILogonState") && bind(isUpdateMode, "IsUpdateMode") &&
            bind(isFactoryMode, "IsFactoryMode") && bind(isValidFlt, "IsValidFlt") && bind(formatFlt, "FormatFlt");
        // _Comm is resolved even when an entry failed, but load returns true only when every entry
        // and _Comm were found.
        comm = reinterpret_cast<QWidget**>(library.resolve("_Comm"));
        return ok && comm;
    }
};

}  // namespace commtest
