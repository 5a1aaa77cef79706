# make run   - install what is missing, build the simulator, start the station on its
#              simulated peers
# make test  - install what is missing, build, run every test (TEST_JOBS at once)
# make pictures - remake the screen pictures under assets/
# make install [PREFIX=/usr/local] [DESTDIR=]  - the program, pictures, my_temp, service, font links
# make deb [ARCH=]   - the Debian package under build-deb/ (ARCH=armhf|arm64 cross-builds it)
# make cross ARCH=armhf|arm64  - everything cross-built in build-ARCH; cross-test runs its tests
#                                under qemu-user
# make target-test   - the program on an emulated Raspberry Pi 3 against the simulated amplifier
BUILD ?= build
JOBS ?= $(shell nproc)
# Most tests wait on peers and time-outs rather than compute: at least eight run at once.
TEST_JOBS ?= $(shell n=$$(nproc); echo $$((n > 8 ? n : 8)))

PYTHON ?= /usr/bin/python3
PREFIX ?= /usr/local
DESTDIR ?=
ARCH ?=
CROSS_ARCH = $(or $(ARCH),armhf)
CROSS_BUILD = build-$(CROSS_ARCH)

.PHONY: all deps build run test format clean pictures install deb cross cross-test target-test

all: build

deps:
	@scripts/install-deps

$(BUILD)/Makefile: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target zibyop-sim
	$(BUILD)/sim/zibyop-sim --web 127.0.0.1:8080

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

# The screen pictures under assets/ are made by a program; remake them after changing it.
pictures: deps
	$(PYTHON) tools/make_pictures.py assets

install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target zibyop
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

deb:
	JOBS=$(JOBS) scripts/make-deb $(ARCH)

cross:
	@scripts/install-unit-deps cross $(CROSS_ARCH)
	cmake -S . -B $(CROSS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$(CROSS_ARCH).cmake
	cmake --build $(CROSS_BUILD) -j $(JOBS)

cross-test: cross
	cd $(CROSS_BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

target-test:
	JOBS=$(JOBS) scripts/emulated-pi test

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-armhf build-arm64 build-deb build-pi
