// The program's running parts on the simulated desktop: tables, drawing
// layer, toolbar, freehand tools and dispatcher, with a main window that
// receives the hook library's messages.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "platform/user/resources.h"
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
                                      [] { return platform::Size{32, 32}; }, [this](int id) { return cursor(id); }});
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
    services.ShowCount = [this] { return showCount; };
    services.NextSlide = [this] { slideCalls.push_back("next"); };
    services.PreviousSlide = [this] { slideCalls.push_back("previous"); };
    services.ManualShowStop = [this] { slideCalls.push_back("stop"); };
    services.ShowCurrentSlide = [this] { slideCalls.push_back("current"); };
    dispatcher = std::make_unique<toolbar::Dispatcher>(tables, *layer, *toolbar, *freehand, services);
    user::MessageTable table;
    dispatcher->Bind(table);
    mainWindow = user::CreateWindowObject({}, std::move(table));
    dispatcher->MainWindow = mainWindow;
    band = std::make_unique<tools::RubberBand>(*layer);
    dragShapes = std::make_unique<tools::DragShapes>(tables, *layer, *band);
    toolbar::RegisterDragShapes(dispatcher->Tools, *band, *dragShapes);
    stamps = std::make_unique<tools::StampEngine>(tables, *layer);
    toolbar::RegisterStamps(dispatcher->Tools, *stamps);
    covers = std::make_unique<tools::Covers>(tables, *layer);
    toolbar::RegisterCovers(dispatcher->Tools, *covers);
    zoom = std::make_unique<tools::Zoom>(tables, *layer, *band);
    toolbar::RegisterZoom(dispatcher->Tools, *zoom);
    clock = std::make_unique<tools::Clock>(tables, *layer);
    clock->MainWindow = mainWindow;
    toolbar::RegisterClock(dispatcher->Tools, *clock);
    slides::CaptureServices captureServices;
    captureServices.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
    captureServices.DialogOpen = [this](bool open) {
      dispatcher->DialogBusy = open;
      idleWhileDialog = open;
    };
    captureServices.SlidesChanged = [this] { ++slidesChanged; };
    capture = std::make_unique<slides::Capture>(slides, *layer, *band, std::move(captureServices));
    toolbar::RegisterCapture(dispatcher->Tools, *capture);
    misc = std::make_unique<tools::MiscTools>(tables, dataDir);
    toolbar::RegisterMisc(dispatcher->Tools, *misc);
    keyboards = std::make_unique<tools::Keyboards>(tables, *layer);
    keyboards->MainWindow = mainWindow;
    toolbar::RegisterKeyboards(dispatcher->Tools, *keyboards);
  }

  // The slide show player in place of the recorded slide services: the
  // shows play the slides of `slides`.
  void withPlayer() {
    player = std::make_unique<slides::Player>(tables, *layer, slides);
    player->Bind(*user::Handlers(mainWindow));
    toolbar::RegisterPlayer(*dispatcher, *player);
    dispatcher->Services().ShowCount = [this] { return static_cast<int>(slides.ShowCount); };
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

  // The program's cursor of that resource id, loaded once as the frame
  // loads it, so that a test can tell the pointer shapes apart.
  user::Cursor cursor(int id) {
    user::Cursor& c = cursors[id];
    if (!c) c = user::LoadCursorResource(id);
    return c;
  }

  platform::sim::Desktop& desk;
  std::map<int, user::Cursor> cursors;
  model::ToolTables tables;
  std::unique_ptr<tools::DrawingLayer> layer;
  std::unique_ptr<toolbar::Toolbar> toolbar;
  std::unique_ptr<tools::Freehand> freehand;
  std::unique_ptr<toolbar::Dispatcher> dispatcher;
  std::unique_ptr<tools::RubberBand> band;
  std::unique_ptr<tools::DragShapes> dragShapes;
  std::unique_ptr<tools::StampEngine> stamps;
  std::unique_ptr<tools::Covers> covers;
  std::unique_ptr<tools::Zoom> zoom;
  std::unique_ptr<tools::Clock> clock;
  slides::SlideStore slides;  // no slide directory until a test gives one
  std::unique_ptr<slides::Capture> capture;
  std::unique_ptr<slides::Player> player;  // made by withPlayer
  int slidesChanged = 0;
  bool idleWhileDialog = false;
  std::unique_ptr<tools::MiscTools> misc;
  std::string dataDir;  // where a sound chosen by a relative name lies
  std::unique_ptr<tools::Keyboards> keyboards;
  user::Hwnd mainWindow = 0;
  bool minimised = true;
  int reports = 0;
  std::function<void()> reportState;
  std::vector<std::string> messages;
  int showCount = 0;                    // slides in the slide show
  std::vector<std::string> slideCalls;  // the slide show's operations called, in order
};

}  // namespace orvanta::testing
