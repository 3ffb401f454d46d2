# The two set-up commands: `make run` and `make test`. Both install what is
# missing on a Debian 12 machine, configure build/, and build.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
ifneq ($(CI),)
CMAKE_ARGS += -DTAV_WERROR=ON
endif

.PHONY: all deps configure build test run screenshots bench sanitize tsan format clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Builds only the application and its libraries, not the tests and benchmarks.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target tav
	$(BUILD)/TAV/tav

# What the main window shows, shown and laid out offscreen by the event loop, into $(BUILD)/screenshots/.
screenshots: build
	@for scheme in dark light; do \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --starter --drag-marks \
	    $(BUILD)/screenshots/main-window-mid-drag-$$scheme.png || exit 1; \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --starter --in-folder --drag-marks \
	    $(BUILD)/screenshots/main-window-mid-drag-folder-$$scheme.png || exit 1; done
	@for scheme in dark light; do for size in 820x725 1180x800 1500x900; do for layout in empty starter; do \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --size $$size \
	    $$([ $$layout = starter ] && echo --starter) \
	    $(BUILD)/screenshots/main-window-$$size-$$layout-$$scheme.png || exit 1; done; done; done
	@for scheme in dark light; do for view in folder-name-sheet delete-folder-alert preset-manager-empty preset-manager-one preset-manager preset-error-alert help-panel drag-previews recorder-states editor-new editor-chord editor-hold editor-hyper editor-apps editor-conflict; do \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --view $$view \
	    $(BUILD)/screenshots/$$view-$$scheme.png || exit 1; done; done
	@for scheme in dark light; do for size in 820x725 1180x800; do \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --size $$size --starter --in-folder \
	    $(BUILD)/screenshots/main-window-$$size-starter-folder-$$scheme.png || exit 1; done; done
	@for scheme in dark light; do \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --notice \
	    $(BUILD)/screenshots/main-window-1180x800-notice-$$scheme.png || exit 1; \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --size 820x725 --starter --in-folder --scrolled \
	    $(BUILD)/screenshots/main-window-820x725-starter-folder-scrolled-$$scheme.png || exit 1; done
	@for scheme in dark light; do \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --virtual-desktop --scheme $$scheme --size 1180x800 --starter --in-folder \
	    $(BUILD)/screenshots/main-window-1180x800-starter-folder-virtual-$$scheme.png || exit 1; \
	  for view in editor-hyper recorder-states; do \
	    QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --virtual-desktop --scheme $$scheme --view $$view \
	      $(BUILD)/screenshots/$$view-virtual-$$scheme.png || exit 1; done; done
	@for scheme in dark light; do \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --shortcuts 2000 \
	    $(BUILD)/screenshots/main-window-2000-middle-$$scheme.png || exit 1; done
	@for scheme in dark light; do \
	  for state in listening paused access-required storage-warning storage-error; do \
	    QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --view status-card --state $$state \
	      $(BUILD)/screenshots/status-card-$$state-$$scheme.png || exit 1; done; \
	  for state in disabled enabled approval error; do \
	    QT_QPA_PLATFORM=offscreen $(BUILD)/tools/tav_screenshot --scheme $$scheme --view login-card --state $$state \
	      $(BUILD)/screenshots/login-card-$$state-$$scheme.png || exit 1; done; done

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/tav_bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAV_SANITIZE=address,undefined -DTAV_BUILD_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAV_SANITIZE=thread -DTAV_BUILD_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-tsan
