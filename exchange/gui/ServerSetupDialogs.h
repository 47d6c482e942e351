// The exchange server setup of both programs: the "Server Password" dialog
// that guards it, the "Internet Tessel Server Setup" dialog that edits the
// user's server identity (section "Tessel Server" of "Velmora.ini"), and the
// registration on the server, which runs off the window thread behind a
// small wait window with "Cancel".
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/ExchangeLink.h"
#include "toolkit/TesselDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

inline constexpr const char* kTesselServerSection = "Tessel Server";
inline constexpr const char* kTesselCenterCaption = "Tessel Center";
inline constexpr const char* kIncorrectPasswordText = "Incorrect Password";
inline constexpr const char* kIncorrectNameText = "Incorrect Name";
inline constexpr const char* kIncorrectEmailText = "Incorrect E-mail";

// What the settings keys keep: the user name at most 49 bytes, the e-mail
// address 259, the server password 9, the server and port 259 each.
inline constexpr int kServerUserNameLimit = 49;
inline constexpr int kServerEmailLimit = 259;
inline constexpr int kServerPasswordLimit = 9;
inline constexpr int kServerAddressLimit = 259;

// "Server Password": one hidden edit; OK compares it with the stored
// password exactly and, on a mismatch, says "Incorrect Password" in a
// "Tessel Center" box and stays open. Captioned with the stored user name
// when there is one.
class ServerPasswordDialog : public TesselDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 1012;
  ServerPasswordDialog(const std::string& userName, std::string storedPassword, QWidget* owner = nullptr);

  QLineEdit* edit() const { return edit_; }
  qintptr OnCommand(const Command& command) override;

 private:
  std::string stored_;
  QLineEdit* edit_;
};

// "Internet Tessel Server Setup": Name, E-mail, Server Password and its
// confirmation (hidden), Server Name or IP and Port, filled from the
// settings; "OK" (enabled while the name, the e-mail address and both
// passwords are filled in) saves and closes, "Registration on server "
// (enabled while the server and the port are filled in) saves and
// registers, and stays open.
class ServerSetupDialog : public TesselDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 1013;
  explicit ServerSetupDialog(QWidget* owner = nullptr);

  QPushButton* okButton() const { return ok_; }
  QPushButton* registerButton() const { return register_; }

  // The checks (passwords equal and not empty, a name, an e-mail address,
  // in that order; each refusal told in a "Tessel Center" box), then the
  // five keys written in one step. True when saved.
  bool Save();
  // Save, then the registration with what the dialog holds.
  void Register();

  qintptr OnCommand(const Command& command) override;

 private:
  void UpdateButtons();

  QLineEdit* name_;
  QLineEdit* email_;
  QLineEdit* password_;
  QLineEdit* confirm_;
  QLineEdit* server_;
  QLineEdit* port_;
  QPushButton* ok_;
  QPushButton* register_;
};

// The small modal window shown while the registration waits for the
// server: a line of text and "Cancel", which ends the wait.
class RegistrationWaitWindow : public QDialog {
  Q_OBJECT

 public:
  explicit RegistrationWaitWindow(QWidget* owner = nullptr);

  // Escape and the window's close button cancel as "Cancel" does; the
  // window itself closes only once the work has ended.
  void reject() override;
  bool cancelRequested() const { return cancelled_; }

 signals:
  void cancelRequestedSignal();

 private:
  QPushButton* cancel_;
  bool cancelled_ = false;
};

// Registers first and second (the e-mail address and the server password)
// on host:port with a link of its own on another thread; the window thread
// shows the wait window with the wait cursor meanwhile and keeps running.
// "Cancel" ends the wait at once (the link then answers 15 or 16).
RegisterAnswer RegisterOnServer(QWidget* owner, const std::string& host, uint32_t port, std::string_view first,
                                std::string_view second, int timeoutMs = kLinkTimeoutMs);

// The registration with its message: RegisterOnServer, then 136, 137 or
// 138 in the suite's information box.
void RunRegistration(QWidget* owner, const std::string& host, uint32_t port, std::string_view first,
                     std::string_view second);

// Menu command "Tessel &Server Setup" after its access checks: the server
// password dialog when a password is stored, then the setup dialog. True
// when the setup dialog ended with OK; the caller then gives the file the
// identity of ServerSetupFileIdentity.
bool RunServerSetup(QWidget* owner);

// The identity a file gets after the setup: the identity of a new file
// ("Velmora", "VelmoraMail") and the server and port of section "eServer".
struct ServerSetupIdentity {
  std::string name, address, server, port;
};
ServerSetupIdentity ServerSetupFileIdentity();

}  // namespace velmora
