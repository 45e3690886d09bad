#pragma once
// Content plug-in interfaces of the application framework. Declared only: this program registers no
// content plug-in; loadPlugins knows the name "IZUContentContext".
#include "zu/application/applicationinterfaces.h"

namespace zu::content {

class IZUContentContext : public zu::application::IPlugin {};

class IContentConfigItem {
public:
    virtual ~IContentConfigItem() = default;
};

class IZUContent {
public:
    virtual ~IZUContent() = default;
};

}  // namespace zu::content
