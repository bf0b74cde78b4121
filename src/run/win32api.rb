# The game's Ruby brings Win32API, its door to the libraries of Windows. Here it is
# inert: a script can make one with the four arguments the game takes (library,
# function, argument types, result type) and call it, and every call returns 0.
# Nothing outside is called. The run tells the user once that it is a stand-in.
class Win32API
  def initialize(dllname, func, import, export)
    ScrivelRun.used(:win32api) if defined?(ScrivelRun)
  end
  def call(*args)
    0
  end
  alias Call call
end
