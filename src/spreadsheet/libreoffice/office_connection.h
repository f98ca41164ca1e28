#pragma once
// The UNO objects of a connected office: the local component context that carries the
// bridge and the remote desktop that loads documents.

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace brindlemark::spreadsheet::libreoffice {

class OfficeConnection {
  public:
    OfficeConnection(css::uno::Reference<css::uno::XComponentContext> local,
                     css::uno::Reference<css::uno::XComponentContext> remote,
                     css::uno::Reference<css::frame::XDesktop2> desktop)
        : local_(std::move(local)), remote_(std::move(remote)), desktop_(std::move(desktop)) {}
    ~OfficeConnection();

    const css::uno::Reference<css::frame::XDesktop2>& desktop() const { return desktop_; }
    const css::uno::Reference<css::uno::XComponentContext>& remoteContext() const {
        return remote_;
    }

  private:
    css::uno::Reference<css::uno::XComponentContext> local_;
    css::uno::Reference<css::uno::XComponentContext> remote_;
    css::uno::Reference<css::frame::XDesktop2> desktop_;
};

} // namespace brindlemark::spreadsheet::libreoffice
