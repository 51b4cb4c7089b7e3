# Shared precompiled headers of the instrumented clang configurations.
#
# Every unity batch there parses the same Qt, QCoro and standard headers
# before any code of ours (about a quarter of a batch's compile time). A
# precompiled header of one's own per target would be built some five hundred
# times; instead a few header images are built once each and every target
# reuses the one that fits it. Which one fits is decided by the Qt modules a
# target compiles against (its usage requirements, not what it links only
# through others): a target gets no header of a module it does not use. The
# families:
#   core          QtCore and the standard library, for every target;
#   + qcoro       QCoro's task and signal headers, where QCoro is used;
#   + widgets     QtGui and QtWidgets, where Qt Widgets is used;
#   + network     QtNetwork (and QCoro's network awaiters), where used;
#   + pthread     built with -pthread, for the users of GStreamer, whose
#                 flags bring it (clang takes no image across that flag).
# A family used by a single target gets no image: building it would cost what
# it saves.
#
# Clang reuses an image only when the reusing compile has the same language
# options (standard, position independence, sanitizers) and defines every
# macro the image was built with, with the same value. Each image is built by
# a small object library of its own that links the family's modules and has
# the definitions every target gets (zel_target_defaults): so a target of the
# family has each of its macros. Macros a target adds (its own definitions,
# QtTest's test folder names) do not reach the Qt headers in the image. The
# instrumented targets all end up with -fPIC (Qt's usage requirement comes
# after CMake's -fPIE for programs), so programs and libraries share images.
#
# The compiler cache: an image holds the absolute paths of the checkout it was
# built in, so a second checkout's image differs in its bytes while meaning
# the same. The image is therefore built without the cache (a few seconds per
# family), and beside it zel_pch_compile.sh writes "<image>.sum", a checksum
# of what it was built from (its command line with the checkout's folders
# left out, and the content of every header it read), which the cache hashes
# in its place (CCACHE_PCH_EXTSUM, set by scripts/common.sh): the compiles
# that use the image hit the cache across checkouts as they do without it.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ZelSharedPackages.cmake)

set(ZEL_SHARED_PCH OFF)
if(ZEL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(ZEL_SHARED_PCH ON)
    # A compile takes the image alone. CMake would also name the image's
    # header (-Xclang -include -Xclang <absolute path>), a path the compiler
    # cache cannot make relative: every compile would miss in another checkout.
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Xclang -include-pch -Xclang <PCH_FILE>)
endif()

set(ZEL_SHARED_PCH_CORE
    <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <exception> <functional>
    <map> <memory> <optional> <stdexcept> <string> <utility> <variant> <vector>
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
    <QtCore/QList> <QtCore/QHash> <QtCore/QSet> <QtCore/QMap> <QtCore/QVariant>
    <QtCore/QPointer> <QtCore/QTimer> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
    <QtCore/QUrl> <QtCore/QRegularExpression> <QtCore/QCoreApplication>
    <QtCore/QElapsedTimer> <QtCore/QLocale> <QtCore/QDebug>)
set(ZEL_SHARED_PCH_QCORO <QCoro/QCoroTask> <QCoro/QCoroSignal> <QCoro/QCoroTimer>)
set(ZEL_SHARED_PCH_WIDGETS
    <QtGui/QPainter> <QtGui/QPainterPath> <QtGui/QImage> <QtGui/QColor>
    <QtGui/QMouseEvent> <QtGui/QKeyEvent> <QtGui/QGuiApplication>
    <QtWidgets/QWidget> <QtWidgets/QApplication> <QtWidgets/QLabel>
    <QtWidgets/QVBoxLayout> <QtWidgets/QHBoxLayout> <QtWidgets/QPushButton>
    <QtWidgets/QToolButton> <QtWidgets/QScrollArea> <QtWidgets/QScrollBar>
    <QtWidgets/QLineEdit> <QtWidgets/QStackedWidget> <QtWidgets/QStyle>)
set(ZEL_SHARED_PCH_NETWORK
    <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply> <QtNetwork/QNetworkRequest>)
set(ZEL_SHARED_PCH_QCORO_NETWORK <QCoro/QCoroNetworkReply>)

# zel_pch_usage(<target> <out-var>): the Qt modules <target> compiles against,
# as family words (qcoro, widgets, network): its own links and, through
# them, what each library passes on to its users. Links only for linking
# ($<LINK_ONLY:...>) and other generator expressions give no headers here: a
# module reached only that way counts as unused, which at worst leaves a
# target with a smaller image than it could use.
function(zel_pch_usage target out)
    set(_seen)
    get_target_property(_queue ${target} LINK_LIBRARIES)
    if(NOT _queue)
        set(_queue)
    endif()
    set(_words)
    while(_queue)
        list(POP_FRONT _queue _t)
        if(_t MATCHES "\\$<" OR NOT TARGET "${_t}" OR "${_t}" IN_LIST _seen)
            continue()
        endif()
        list(APPEND _seen ${_t})
        get_target_property(_aliased ${_t} ALIASED_TARGET)
        if(_aliased)
            set(_t ${_aliased})
        endif()
        if(_t STREQUAL "Qt6::Widgets")
            list(APPEND _words widgets)
        elseif(_t STREQUAL "Qt6::Network")
            list(APPEND _words network)
        elseif(_t STREQUAL "QCoro6::Core")
            list(APPEND _words qcoro)
        elseif(_t STREQUAL "QCoro6::Network")
            list(APPEND _words qcoro_network)
        endif()
        get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
        if(_iface)
            list(APPEND _queue ${_iface})
        endif()
        # GStreamer's compile flags turn on POSIX threads, which an image must
        # have been built with too.
        get_target_property(_options ${_t} INTERFACE_COMPILE_OPTIONS)
        if("-pthread" IN_LIST _options)
            list(APPEND _words pthread)
        endif()
    endwhile()
    # QCoro's network awaiters only beside QtNetwork itself and QCoro's core.
    set(_family)
    foreach(_word qcoro widgets network qcoro_network pthread)
        if(_word IN_LIST _words)
            if(_word STREQUAL "qcoro_network" AND NOT ("network" IN_LIST _words AND "qcoro" IN_LIST _words))
                continue()
            endif()
            list(APPEND _family ${_word})
        endif()
    endforeach()
    set(${out} ${_family} PARENT_SCOPE)
endfunction()

# zel_add_pch_family(<name> <words...>): the object library that builds the
# image of one family.
function(zel_add_pch_family name)
    set(_words ${ARGN})
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/zel_pch.cpp)
    set_target_properties(${name} PROPERTIES
        AUTOMOC OFF
        UNITY_BUILD OFF
        EXCLUDE_FROM_ALL ON
        CXX_COMPILER_LAUNCHER "bash;${PROJECT_SOURCE_DIR}/cmake/zel_pch_compile.sh;${PROJECT_SOURCE_DIR}")
    set(_links Qt6::Core)
    set(_headers ${ZEL_SHARED_PCH_CORE})
    # Each family word: the module it links and the headers it adds.
    set(_qcoro_link QCoro6::Core)
    set(_widgets_link Qt6::Widgets)
    set(_network_link Qt6::Network)
    set(_qcoro_network_link QCoro6::Network)
    foreach(_word qcoro widgets network qcoro_network)
        if(_word IN_LIST _words)
            string(TOUPPER ${_word} _upper)
            list(APPEND _links ${_${_word}_link})
            list(APPEND _headers ${ZEL_SHARED_PCH_${_upper}})
        endif()
    endforeach()
    if("pthread" IN_LIST _words)
        target_compile_options(${name} PRIVATE -pthread)
    endif()
    target_link_libraries(${name} PRIVATE ${_links})
    target_compile_options(${name} PRIVATE ${ZEL_WARNINGS}
        # The image's own time stamp (and its headers') would make each
        # build's image differ.
        "SHELL:-Xclang -fno-pch-timestamp")
    target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
    target_precompile_headers(${name} PRIVATE ${_headers})
endfunction()

# zel_shared_pch(): gives every target that zel_target_defaults marked
# (ZEL_SHARED_PCH_USER) the image of its family. Called once every target,
# test groups included, exists.
function(zel_shared_pch)
    if(NOT ZEL_SHARED_PCH)
        return()
    endif()
    zel_collect_targets(${PROJECT_SOURCE_DIR} _all)
    set(_families)
    foreach(_t ${_all})
        get_target_property(_user ${_t} ZEL_SHARED_PCH_USER)
        if(NOT _user)
            continue()
        endif()
        zel_pch_usage(${_t} _words)
        set(_key core ${_words})
        string(REPLACE ";" "_" _key "${_key}")
        if(NOT _key IN_LIST _families)
            list(APPEND _families ${_key})
            set(_words_${_key} ${_words})
        endif()
        list(APPEND _members_${_key} ${_t})
    endforeach()
    foreach(_key ${_families})
        list(LENGTH _members_${_key} _count)
        if(_count LESS 2)
            message(STATUS "Shared precompiled header: ${_key} left out (only ${_members_${_key}})")
            continue()
        endif()
        zel_add_pch_family(zel_pch_${_key} ${_words_${_key}})
        foreach(_t ${_members_${_key}})
            target_precompile_headers(${_t} REUSE_FROM zel_pch_${_key})
        endforeach()
        message(STATUS "Shared precompiled header: ${_key}, ${_count} targets")
    endforeach()
endfunction()
