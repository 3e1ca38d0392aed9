// The page's side of web/player.cpp: what a program waits for, and where its
// picture goes. Module.player is the page's run of the program (gallery/page/run.js).
mergeInto(LibraryManager.library, {
  vgalab_wait_key: function() {
    return Asyncify.handleSleep(function(wakeUp) { Module['player'].waitKey(wakeUp); });
  },
  vgalab_yield: function() {
    return Asyncify.handleSleep(function(wakeUp) { Module['player'].yieldTurn(wakeUp); });
  },
  vgalab_show: function(rgba, width, height) {
    Module['player'].show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
});
