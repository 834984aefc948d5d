// Objects made for the tests the way Insert Object makes them: into a new
// client site whose storage is a child of the document, saved there and
// let go, for the item of the same name to load.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ole/tolecontainer.h"
#include "ole/toleobject.h"

using MakeObject = std::function<HRESULT(TOleContainer* site, void** object)>;

inline std::unique_ptr<TOleObject> objectMadeBy(TWinEditor* editor, TOleDocument* document, const MakeObject& make) {
  auto item = std::make_unique<TOleObject>(editor, nullptr);
  auto* site = new TOleContainer(editor, document, item.get(), DVASPECT_CONTENT, item->objectName().str());
  site->AddRef();
  site->setBound(true);
  void* object = nullptr;
  EXPECT_EQ(make(site, &object), S_OK);
  site->setObject(static_cast<IOleObject*>(object), nullptr, false);
  EXPECT_EQ(site->SaveObject(), S_OK);
  EXPECT_EQ(site->getStorage()->Commit(STGC_OVERWRITE), S_OK);
  site->closeObject();
  site->releasePointers();
  site->Release();
  return item;
}
