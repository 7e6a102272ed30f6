// The program's running parts on the simulated desktop: tables, drawing
// layer, toolbar, freehand tools and dispatcher, with a main window that
// receives the hook library's messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "ptrhooks/messages.h"
#include "toolbar/dispatcher.h"
#include "toolbar/tool_table.h"

namespace orvanta::testing {

namespace user = platform::user;
namespace gdi = platform::gdi;

struct Program {
  explicit Program(platform::sim::Desktop& desk) : desk(desk) {
    tables.InitTriggerTable({});
    tables.InitCatalogue();
    tables.ResetToolRecords(640, 480, false);
    // Every button picture a colour of its own, so a test can find each one.
    for (int p = 1; p <= model::LastPosition; ++p) {
      auto& e = tables.ToolCatalogue[static_cast<std::size_t>(p)];
      e.Bitmap = gdi::CreateCompatibleBitmap(24, 24);
      gdi::Dc dc;
      gdi::SelectObject(dc, e.Bitmap);
      gdi::FillRect(dc, {0, 0, 24, 24}, gdi::CreateSolidBrush(platform::RGB(p * 3, 255 - p * 3, 100)));
    }
    layer = std::make_unique<tools::DrawingLayer>(
        tables, tools::ScreenServices{[this] { ++reports; }, [this] { return minimised; },
                                      [] { return platform::Size{32, 32}; }, [](int) { return user::Cursor{}; }});
    tables.PrepareToolObjects = [this] { layer->PrepareToolObjects(); };
    layer->CreatePlaceholder();
    layer->CreateScreenCopies();
    toolbar = std::make_unique<toolbar::Toolbar>(tables, *layer);
    toolbar->CreateBitmaps();
    freehand = std::make_unique<tools::Freehand>(tables, *layer);
    toolbar::DispatchServices services;
    services.ReportState = [this] {
      ++reports;
      if (reportState) reportState();
    };
    services.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
    services.MainWindowMinimised = [this] { return minimised; };
    services.ShowCount = [this] { return static_cast<int>(store.ShowCount); };
    dispatcher = std::make_unique<toolbar::Dispatcher>(tables, *layer, *toolbar, *freehand, services);
    player = std::make_unique<slides::Player>(tables, *layer, store);
    user::MessageTable table;
    dispatcher->Bind(table);
    player->Bind(table);
    mainWindow = user::CreateWindowObject({}, std::move(table));
    dispatcher->MainWindow = mainWindow;
    band = std::make_unique<tools::RubberBand>(*layer);
    dragShapes = std::make_unique<tools::DragShapes>(tables, *layer, *band);
    toolbar::RegisterDragShapes(dispatcher->Tools, *band, *dragShapes);
    covers = std::make_unique<tools::Covers>(tables, *layer);
    toolbar::RegisterCovers(dispatcher->Tools, *covers);
    zoom = std::make_unique<tools::Zoom>(tables, *layer, *band);
    toolbar::RegisterZoom(dispatcher->Tools, *zoom);
    clock = std::make_unique<tools::Clock>(tables, *layer);
    clock->MainWindow = mainWindow;
    toolbar::RegisterClock(dispatcher->Tools, *clock);
    toolbar::RegisterPlayer(*dispatcher, *player);
  }

  void event(unsigned code, long lParam = 0) {
    user::PostMessage(mainWindow, ptrhooks::UM_HOOKEVENT, code, lParam);
    desk.settle();
  }
  void input(unsigned code, long lParam = 0) {
    user::PostMessage(mainWindow, ptrhooks::UM_HOOKINPUT, code, lParam);
    desk.settle();
  }
  void moveTo(int x, int y) {
    user::SetCursorPos(x, y);
    input(ptrhooks::kPointerMoved);
  }
  // The button number showing tool id, from 1; 0 when it is not on the toolbar.
  int buttonOf(int toolId) const {
    for (int k = 1; k <= tables.ToolbarCount(); ++k)
      if (tables.ToolCatalogue[static_cast<std::size_t>(tables.ToolbarPosition(k))].ToolId == toolId) return k;
    return 0;
  }
  platform::Point middleOf(int k) const { return {toolbar->ToolbarLeft + k * 24 - 12, toolbar->ToolbarTop + 12}; }
  std::vector<platform::ColorRef> picture() const {
    std::vector<platform::ColorRef> p;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) p.push_back(desk.pixel(x, y));
    return p;
  }

  platform::sim::Desktop& desk;
  model::ToolTables tables;
  std::unique_ptr<tools::DrawingLayer> layer;
  std::unique_ptr<toolbar::Toolbar> toolbar;
  std::unique_ptr<tools::Freehand> freehand;
  std::unique_ptr<toolbar::Dispatcher> dispatcher;
  std::unique_ptr<tools::RubberBand> band;
  std::unique_ptr<tools::DragShapes> dragShapes;
  std::unique_ptr<tools::Covers> covers;
  std::unique_ptr<tools::Zoom> zoom;
  std::unique_ptr<tools::Clock> clock;
  slides::SlideStore store;  // no slide directory until a test gives it one
  std::unique_ptr<slides::Player> player;
  user::Hwnd mainWindow = 0;
  bool minimised = true;
  int reports = 0;
  std::function<void()> reportState;
  std::vector<std::string> messages;
};

}  // namespace orvanta::testing
