/*
 * Runs a modal dialog that edits one proxy record. run builds the gadgets from the given record,
 * or from a default record when it is null. onStart disables the parent and shows the window, and
 * then each modal event goes to OnEvent until Close sets closeMe. onClose re-enables the parent
 * and frees the window. Result holds the new record after Ok and stays null on any other way out.
 */
#include "app/ProxyTool.h"

#include "app/NetworkDialogs.h"
#include "platform/DebugLog.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <string>

std::function<void(TProxyTool&)> onProxyTool;

int TProxyTool::typeRow(int typ) { return typ == typeSocks4 ? 1 : typ == typeSocks5 ? 2 : 0; }
int TProxyTool::rowType(int row) { return row == 1 ? typeSocks4 : row == 2 ? typeSocks5 : typeHTTP; }

TProxyPtr TProxyTool::run(const TProxyPtr& proxy, const TGadgetPtr& parent)
{
    parentWindow = parent;
    // These are reset on each call, so a reused tool never returns the previous call's record.
    Result = nullptr;
    closeMe = 0;
    const TProxy shown = proxy ? *proxy : TProxy();
    Window = CreateWindow("{{prx_name}}", 0, 0, 400, 180, parent,
                          WINDOW_TITLEBAR | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    // Without a window, null is returned at once and neither onStart nor onClose runs.
    if (!Window) return nullptr;
    CreateLabel("{{prx_adress}}", 2, 2, 80, 18, Window);
    tftAdress = CreateTextField(82, 2, 196, 26, Window);
    tftAdress->SetText(shown.host);
    CreateLabel("{{prx_port}}", 280, 2, 40, 18, Window);
    tftPort = CreateTextField(320, 2, 78, 26, Window);
    tftPort->SetText(shown.port);
    CreateLabel("{{prx_type}}", 2, 32, 80, 18, Window);
    cbType = CreateComboBox(82, 32, 316, 26, Window);
    for (const char* t : {"HTTP", "Socket 4", "Socket 5"}) cbType->AddItem(t, GADGETITEM_LITERAL);
    cbType->SelectItem(typeRow(shown.typ));
    cbExt = CreateButton("{{prx_identneeded}}", 2, 62, 400, 26, Window, BUTTON_CHECKBOX);
    lblName = CreateLabel("{{prx_username}}", 2, 92, 80, 18, Window);
    tftName = CreateTextField(82, 92, 316, 26, Window);
    tftName->SetText(shown.Name);
    lblPW = CreateLabel("{{prx_passwort}}", 2, 122, 80, 18, Window);
    tftPW = CreateTextField(82, 122, 316, 26, Window, TEXTFIELD_PASSWORD);
    tftPW->SetText(shown.pw);
    cmdOk = CreateButton("{{prx_verify}}", 2, 152, 120, 26, Window, BUTTON_OK);
    cmdCancel = CreateButton("{{prx_cancel}}", 124, 152, 100, 26, Window, BUTTON_CANCEL);
    // The checkbox starts ticked when either a name or a password is stored.
    const bool identified = !shown.Name.empty() || !shown.pw.empty();
    cbExt->SetButtonState(identified);
    enableIdentification(identified);

    onStart();
    if (onProxyTool) onProxyTool(*this);
    TModalLoop loop;
    // The loop also ends when no event can arrive; onClose runs in both cases.
    while (!closeMe) {
        TEventPtr e = WaitModalEvent(loop);
        if (!e) break;   // nothing can arrive any more
        OnEvent(e);
    }
    onClose();
    return Result;
}

void TProxyTool::onStart()
{
    if (parentWindow) parentWindow->Disable();
    Window->Show();
    Window->Activate();
    closeMe = 0;
}

void TProxyTool::onClose()
{
    if (parentWindow) {
        parentWindow->Enable();
        parentWindow->Activate();
    }
    if (Window) Window->Free();
}

void TProxyTool::enableIdentification(bool on)
{
    for (const auto& g : {lblName, tftName, lblPW, tftPW})
        if (g) g->SetEnabled(on);
}

void TProxyTool::OnEvent(const TEventPtr& event)
{
    if (!event) return;
    const auto& source = event->source;
    // Re-emitting the terminate request lets the application handle it after the dialog has gone,
    // and Result stays null as on cancel.
    if (event->id == EVENT_APPTERMINATE) {
        EmitEvent(event);   // the application answers it once the dialog is gone
        Close();
        return;
    }
    if (source && source == Window) {
        if (event->id == EVENT_WINDOWCLOSE) Close();
        return;
    }
    if (event->id != EVENT_GADGETACTION || !source) return;
    if (source == cmdOk) {
        // A proxy needs a port a connection can have; without a host the
        // proxy is off and the port is kept as typed.
        const int port = NetworkPortOf(tftPort->Text());
        // With a host such as "proxy" and the port "abc", NetworkPortOf gives 0, so a notice
        // appears and the dialog stays open. With an empty host, any port text passes.
        if (!tftAdress->Text().empty() && port < 1) {
            DebugLog("No valid proxy port: '" + tftPort->Text() + "'");
            ::Notify("{{prx_badport}}", true);
            return;
        }
        auto p = TProxy::Create(tftAdress->Text(), std::to_string(LeadingInteger(tftPort->Text())),
                                rowType(cbType->SelectedItem()), tftName->Text(), tftPW->Text());
        // When the box is unticked, the text left in the disabled fields is dropped, so the record
        // carries no credentials.
        if (!cbExt->ButtonState() || (p->Name.empty() && p->pw.empty())) {
            p->Name.clear();
            p->pw.clear();
        }
        Result = p;
        Close();
    } else if (source == cmdCancel) {
        Close();
    } else if (source == cbExt) {
        enableIdentification(cbExt->ButtonState());
    }
}
