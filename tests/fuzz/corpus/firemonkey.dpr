program F;

uses
  System.StartUpCopy,
  FMX.Forms;

{$R *.res}

begin
  Application.Run;
end.
