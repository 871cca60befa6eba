co = coroutine.wrap(function() while true do coroutine.yield(1) end end)
function init() setID('$c') addOutput('q', 1, 0, 0) end function update() return co() end